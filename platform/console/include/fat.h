// The SD card. After fatInitDefault the program's C-library file calls on
// "sd:/..." paths and on paths without a device resolve inside the folder that
// stands in for the card (host option --sd). Reads of missing pictures fall back
// to the pictures shipped with the program; writes go to the card folder only.
#pragma once

// Mounts the card; true when its folder exists.
bool fatInitDefault();
