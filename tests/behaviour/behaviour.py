#!/usr/bin/env python3
"""Plays the behaviour cases (cases/*.script) through the built program and
compares what each gave with what it must give.

A case is an input script whose `#>` comment lines hold the outcome:
  #> frames N       the run is ended by --frames N (?frames=N in the browser)
  #> exit STATUS    how the program ended
  #> sound F NAME   one line of the sound log, in order (none: no sound at all)
  #> scores W...    the high-score file as big-endian words, or `none`
The browser plays the same files (tests/platform/backends/web/behaviour_test.js), so the three
backends are held to one table.

  behaviour.py PROGRAM headless|window|window-wm [CASE...]

`window` runs the window in an X server of its own (Xvfb) without a window
manager, `window-wm` with openbox; the mouse waits in a corner outside the
window, so only the script moves the pointer.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'cases')
SEED = '7'
CASE_SECONDS = 60  # a case takes a few seconds in a window; far more is a hang


def read_case(path):
    expected = {'frames': None, 'exit': None, 'sounds': [], 'scores': None}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if not line.startswith('#>'):
                continue
            words = line[2:].split()
            if not words:
                raise ValueError(f'{path}:{number}: an empty outcome line')
            key, rest = words[0], words[1:]
            if key == 'frames' and len(rest) == 1:
                expected['frames'] = rest[0]
            elif key == 'exit' and len(rest) == 1:
                expected['exit'] = int(rest[0])
            elif key == 'sound' and len(rest) == 2:
                expected['sounds'].append(' '.join(rest))
            elif key == 'scores' and rest:
                expected['scores'] = ' '.join(rest)
            else:
                raise ValueError(f'{path}:{number}: not an outcome line: {line.strip()}')
    if expected['exit'] is None or expected['scores'] is None:
        raise ValueError(f'{path}: says neither how it ends nor what the score file holds')
    return expected


def scores_of(card):
    path = os.path.join(card, 'apps', 'Plinkhaven', 'data', 'scores.highscores')
    if not os.path.exists(path):
        return 'none'
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) % 4:
        return 'broken file of %d bytes' % len(data)
    return ' '.join(str(w) for w in struct.unpack('>%dI' % (len(data) // 4), data))


class XServer:
    """An X server of its own, and a window manager on it if asked for."""

    def __init__(self, folder, with_manager):
        self.log = open(os.path.join(folder, 'x.log'), 'w')
        self.manager = None
        read_end, write_end = os.pipe()
        # The laptop screen the window must fit.
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1366x768x24', '-nolisten', 'tcp',
             '-noreset'],
            pass_fds=[write_end], stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b''
        while not number.endswith(b'\n'):
            piece = os.read(read_end, 16)
            if not piece:
                break
            number += piece
        os.close(read_end)
        if not number.strip():
            self.close()
            raise RuntimeError('Xvfb did not start; see ' + self.log.name)
        self.env = dict(os.environ, DISPLAY=':' + number.decode().strip(), SDL_AUDIODRIVER='dummy')
        self.env.pop('WAYLAND_DISPLAY', None)
        # The display's system libraries (D-Bus under SDL) keep memory to the end:
        # not ours to free, so a sanitizer build counts no leaks in the window
        # (the headless runs still do).
        asan = os.environ.get('ASAN_OPTIONS', '')
        self.env['ASAN_OPTIONS'] = (asan + ':' if asan else '') + 'detect_leaks=0'
        if with_manager:
            self.manager = subprocess.Popen(['openbox', '--sm-disable'], env=self.env, stdout=self.log,
                                            stderr=self.log)
            deadline = time.monotonic() + 20
            while not self.has_manager():
                if time.monotonic() > deadline or self.manager.poll() is not None:
                    self.close()
                    raise RuntimeError('openbox did not start; see ' + self.log.name)
                time.sleep(0.1)
        # Out of the way of any window: the live mouse must not move the pointer.
        subprocess.run(['xdotool', 'mousemove', '0', '0'], env=self.env, check=True)

    def has_manager(self):
        done = subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], env=self.env,
                              capture_output=True, text=True)
        return 'window id' in done.stdout

    def close(self):
        for process in (self.manager, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()


def run_case(program, name, expected, folder, env, is_headless):
    card = os.path.join(folder, name, 'sd')
    # As a first start makes it: the game's folder on an otherwise empty card.
    os.makedirs(os.path.join(card, 'apps', 'Plinkhaven', 'data'))
    log = os.path.join(folder, name, 'sounds')
    command = [program, '--seed', SEED, '--sd', card, '--script', os.path.join(CASES, name + '.script'),
               '--sound-log', log]
    if is_headless:
        command.append('--headless')
    if expected['frames'] is not None:
        command += ['--frames', expected['frames']]
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=CASE_SECONDS)
        status = done.returncode
        said = done.stderr
    except subprocess.TimeoutExpired as timeout:
        status = 'still running after %d s' % CASE_SECONDS
        said = timeout.stderr or ''
    sounds = []
    if os.path.exists(log):
        with open(log, encoding='utf-8') as f:
            sounds = f.read().splitlines()
    problems = []
    if status != expected['exit']:
        problems.append('ended with %s, not %s' % (status, expected['exit']))
    if sounds != expected['sounds']:
        problems.append('sounds:\n    got      %s\n    expected %s' % (sounds, expected['sounds']))
    scores = scores_of(card)
    if scores != expected['scores']:
        problems.append('score file: %s, not %s' % (scores, expected['scores']))
    if problems and said:
        problems.append('the program said:\n    ' + said.strip().replace('\n', '\n    '))
    return problems


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ('headless', 'window', 'window-wm'):
        sys.exit(__doc__)
    program, backend = os.path.abspath(sys.argv[1]), sys.argv[2]
    names = sys.argv[3:] or sorted(f[:-len('.script')] for f in os.listdir(CASES) if f.endswith('.script'))
    cases = {name: read_case(os.path.join(CASES, name + '.script')) for name in names}
    folder = tempfile.mkdtemp(prefix='plinkhaven-behaviour-')
    server = None
    try:
        env = dict(os.environ)
        if backend != 'headless':
            server = XServer(folder, backend == 'window-wm')
            env = server.env
        failed = 0
        for name, expected in cases.items():
            problems = run_case(program, name, expected, folder, env, backend == 'headless')
            print('%-28s %s' % (name, 'ok' if not problems else 'FAILED'))
            for problem in problems:
                print('  ' + problem)
            failed += 1 if problems else 0
        print('%d of %d cases as expected on the %s backend' % (len(cases) - failed, len(cases), backend))
        return 1 if failed else 0
    finally:
        if server is not None:
            server.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
