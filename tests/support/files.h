// Small file helpers the tests share.
#pragma once

#include <filesystem>
#include <string>

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
