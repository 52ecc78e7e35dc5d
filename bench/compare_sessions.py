#!/usr/bin/env python3
"""Two builds of the tool through the same corpus of sessions, compared byte for byte.

  python3 bench/compare_sessions.py OLD_TINDRE NEW_TINDRE SAMPLE_ROM [NAME...]

Each session (all of them, or those whose name holds one of the NAMEs) starts the tool with no
arguments or with FILE CREATURE, as `tindre` found on PATH, in a fresh folder holding SAMPLE_ROM as
image.rom; both builds run in folders of the same path length, so that nothing but the build
differs. Terminal sessions run on a pseudo-terminal of a fixed size with TERM=xterm-256color and
COLORTERM=truecolor; each key is sent once the tool has been quiet for a while (QUIET seconds, 0.3
unless set), so the byte stream does not depend on the machine's speed. Where a session asks for
it, the terminal answers the start-up queries (device attributes, the keyboard protocol), at once
or late. Redirected sessions take their keys from standard input. Compared: the terminal's bytes,
standard output and error where redirected, the exit status, and every file left in the folder.
Sessions that drop to an unprivileged user run only as root. Exits 1 when anything differs.
"""
import concurrent.futures
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = float(os.environ.get('QUIET', '0.3'))
NOBODY = 65534

ESC, CR, BS = b'\x1b', b'\r', b'\x7f'
UP, DOWN, RIGHT, LEFT = b'\x1b[A', b'\x1b[B', b'\x1b[C', b'\x1b[D'
HOME, END, DEL, INS = b'\x1b[H', b'\x1b[F', b'\x1b[3~', b'\x1b[2~'


def values(typed):
    """Value prompts answered, each followed by the key at its done."""
    steps = []
    for value in typed:
        steps += [value.encode() + CR, b'k']
    return steps


FULL = [b'image.rom\r', b'1\r', b' '] + values(['12', '16', '49', '42', '211', '124', '49', '56'])
ARGS = [b' '] + values(['1', '2', '3', '4', '5', '6', '7', '8'])
SAME = values(['187', '16', '49', '42', '211', '124', '49', '56'])  # creature 1 as the sample has it
FIVES = values(['5'] * 8)

# (name, kind, arguments, columns, rows, steps, options)
# kind: pty (all three streams on the terminal); redir (standard input from the bytes in steps,
# standard output and error to files); in-redir (input from the bytes, output on the terminal);
# out-redir (keys on the terminal, standard output to a file).
# A step is bytes typed, ('raw', bytes) typed without waiting, ('resize', columns, rows),
# ('signal', number) or ('sleep', seconds).
# options: answer (da, sixel or kitty: what the terminal answers), delay (seconds before it
# answers), env (added to the environment), argv0 (the program as invoked), user (run as that
# uid), nolist (image x.rom in a folder nolist/ that may be searched but not listed).
SESSIONS = [
    ('full-80x30', 'pty', [], 80, 30, FULL, {}),
    ('full-80x50', 'pty', [], 80, 50, FULL, {}),
    ('full-103x30', 'pty', [], 103, 30, FULL, {}),
    ('full-104x30', 'pty', [], 104, 30, FULL, {}),
    ('full-120x40', 'pty', [], 120, 40, FULL, {}),
    ('full-200x60', 'pty', [], 200, 60, FULL, {}),
    ('full-300x100', 'pty', [], 300, 100, FULL, {}),
    ('full-80x30-da', 'pty', [], 80, 30, FULL, {'answer': 'da'}),
    ('full-80x30-da-late', 'pty', [], 80, 30, FULL, {'answer': 'da', 'delay': 0.25}),
    ('full-120x40-sixel', 'pty', [], 120, 40, FULL, {'answer': 'sixel'}),
    ('full-120x40-kitty', 'pty', [], 120, 40, FULL, {'answer': 'kitty'}),
    ('full-120x40-kitty-late', 'pty', [], 120, 40, FULL, {'answer': 'kitty', 'delay': 0.25}),
    ('args-80x30', 'pty', ['image.rom', '1'], 80, 30, ARGS, {}),
    ('args-120x40', 'pty', ['image.rom', '7'], 120, 40, ARGS, {}),
    ('args-120x40-da', 'pty', ['image.rom', '300'], 120, 40, ARGS, {'answer': 'da'}),
    ('args-120x40-kitty-slow', 'pty', ['image.rom', '1'], 120, 40, ARGS,
     {'answer': 'kitty', 'delay': 0.06}),
    ('args-new-file', 'pty', ['new.rom', '2'], 80, 30, ARGS, {}),
    ('args-past-end', 'pty', ['image.rom', '16390'], 120, 40,
     [b' '] + values(['5', '6']) + [b'-3\r', b'k'], {}),
    ('args-creature-0', 'pty', ['image.rom', '0'], 80, 30, [BS, b'2\r', b' '] + FIVES, {}),
    ('args-creature-word', 'pty', ['image.rom', 'abc'], 80, 30, [BS, b'2\r', b' '] + FIVES, {}),
    ('args-creature-huge', 'pty', ['image.rom', '99999'], 80, 30, [BS, b'2\r', b' '] + FIVES, {}),
    ('args-file-alone', 'pty', ['image.rom'], 80, 30, [BS, b'2\r', b' '] + FIVES, {}),
    ('args-three', 'pty', ['image.rom', '1', '2'], 80, 30, [b'k'], {}),
    ('args-folder', 'pty', ['.', '1'], 80, 30, [b'k'], {}),
    ('args-upper-case', 'pty', ['IMAGE.ROM', '1'], 80, 30, ARGS, {}),
    ('argv0-folder', 'pty', ['image.rom', '1'], 80, 30, ARGS, {'argv0': 'bin/tindre'}),
    ('wezterm-env', 'pty', [], 120, 40, FULL, {'answer': 'kitty', 'env': {'TERM_PROGRAM': 'WezTerm'}}),
    ('kitty-env', 'pty', ['image.rom', '2'], 120, 40, ARGS,
     {'answer': 'kitty', 'env': {'KITTY_WINDOW_ID': '1'}}),
    ('xterm-env', 'pty', ['image.rom', '2'], 120, 40, ARGS,
     {'answer': 'sixel', 'env': {'XTERM_VERSION': 'XTerm(390)'}}),
    ('iterm-env', 'pty', ['image.rom', '2'], 120, 40, ARGS,
     {'answer': 'da', 'env': {'TERM_PROGRAM': 'iTerm.app', 'LC_TERMINAL': 'iTerm2'}}),
    ('same-values', 'pty', [], 120, 40, [b'image.rom\r', b'1\r', b' '] + SAME, {}),
    ('same-values-args', 'pty', ['image.rom', '1'], 80, 30, [b' '] + SAME, {}),
    ('sory-no-go', 'pty', [], 80, 30, [b'image.rom\r', b'0\r', b'-5\r', b'1\r', b' '] + FIVES, {}),
    ('redo-from-start', 'pty', [], 120, 40,
     [b'image.rom\r', b'abc\r', b'1,2\r', b'3\r', b' ', b'x\r', b'1e1\r', b'k', b'&HFF\r', b'k']
     + values(['0'] * 6), {}),
    ('number-forms', 'pty', [], 80, 30, [b'image.rom\r', b'&H2\r', b' ']
     + values(['&HFF', '&O17', '1E2', '.5', '1.5', '2.5', '+3', '1D1']), {}),
    ('big-creature', 'pty', [], 80, 30, [b'image.rom\r', b'40000\r', b'5000\r', b' '] + FIVES, {}),
    ('error5-256', 'pty', [], 80, 30, [b'image.rom\r', b'1\r', b' ', b'7\r', b'k', b'256\r', b'k'], {}),
    ('error5-255.5', 'pty', [], 120, 40, [b'image.rom\r', b'4\r', b' ', b'255.5\r', b'k'], {}),
    ('error6-40000', 'pty', [], 80, 30, [b'image.rom\r', b'2\r', b' ', b'40000\r', b'k'], {}),
    ('negative-values', 'pty', [], 80, 30,
     [b'image.rom\r', b'5\r', b' ', b'-0.4\r', b'k', b'254.5\r', b'k', b'-1\r', b'k'], {}),
    ('break-file-name', 'pty', [], 80, 30, [b'ima', b'\x03', b'k'], {}),
    ('break-value', 'pty', [], 120, 40, [b'image.rom\r', b'1\r', b' ', b'12', b'\x03', b'k'], {}),
    ('break-after-writes', 'pty', [], 120, 40,
     [b'image.rom\r', b'2\r', b' '] + values(['9', '8', '7']) + [b'\x03', b'k'], {}),
    ('line-editing', 'pty', [], 80, 30,
     [b'imXge.rom', HOME, RIGHT, RIGHT, DEL, b'a', END, BS, b'm', LEFT, INS, b'zz', INS, BS, BS,
      RIGHT, CR, b'3\r', b' ', b'12', LEFT, b'9', CR, b'k', ESC, b'44\r', b'k']
     + values(['1'] * 6), {}),
    ('esc-lines', 'pty', [], 80, 30,
     [b'garbage', ESC, b'image.rom\r', b'9', ESC, b'1\r', b' ', b'77', ESC, b'3\r', b'k']
     + values(['2'] * 7), {}),
    ('burst-of-keys', 'pty', [], 120, 40,
     [b'xximage.rom', LEFT * 40 + RIGHT * 3 + DEL * 2 + END, CR, b'1\r', b' ',
      b'123' + LEFT * 30 + b'4' + HOME + DEL * 5 + b'77\r', b'k'] + values(['5'] * 7), {}),
    ('split-sequence', 'pty', [], 80, 30,
     [b'image.rom', ('raw', ESC), ('sleep', 0.005), b'[D', b'Q\r', b'1\r', b' '] + FIVES, {}),
    ('control-keys', 'pty', [], 80, 30,
     [b'image.rom', b'\t', b'\x07', b'\x0c', b'\x08', CR, b'1\r', b' ', b'1\t2\r', b'k',
      b'\x1b[1;5D', b'\x1b[1;5C', b'4\r', b'k'] + values(['5'] * 6), {}),
    ('function-keys', 'pty', [], 80, 30,
     [b'image.rom\r', b'\x1bOP', b'\x1bOQ', b'\x1b[15~', b'\x14', b'1\r', b' ', b'\x14', b'5\r',
      b'k', b'\x1b[24~', b'6\r', b'k'] + values(['1'] * 6), {}),
    ('protocol-keys', 'pty', [], 120, 40,
     [b'image.rom\r', b'1\r', b' ', b'99', b'\x1b[27u', b'5\r', b'k', b'4\r', b'\x1b[32u',
      b'7\r', b'k', b'12', b'\x1b[99;5u', b'k'], {'answer': 'kitty'}),
    ('paste', 'pty', [], 120, 40,
     [b'\x1b[200~image.rom\x1b[201~', CR, b'1\r', b' ', b'\x1b[200~42\r7\x1b[201~', CR, b'k'], {}),
    ('missing-folder', 'pty', [], 80, 30, [b'nodir/x.rom\r', b'k'], {}),
    ('folder-as-name', 'pty', [], 80, 30, [b'.\r', b'k'], {}),
    ('empty-name', 'pty', [], 80, 30, [b'\r', b'k'], {}),
    ('upper-case-name', 'pty', [], 80, 30, [b'IMAGE.ROM\r', b'1\r', b' '] + FIVES, {}),
    ('long-name', 'pty', [], 80, 30, [b'imagelongername.romx\r', b'k'], {}),
    ('blanks-around-name', 'pty', [], 80, 30, [b'  image.rom  \r', b'1\r', b' '] + FIVES, {}),
    ('utf8-name', 'pty', [], 80, 30,
     ['imag\u00e9\u20ac.rom\r'.encode(), b'1\r', b' '] + FIVES, {'env': {'LC_ALL': 'C.UTF-8'}}),
    ('utf8-name-c-locale', 'pty', [], 120, 40,
     ['imag\u00e9.rom\r'.encode(), b'1\r', b' '] + FIVES, {'env': {'LC_ALL': 'C'}}),
    ('new-file', 'pty', [], 80, 30, [b'fresh.rom\r', b'3\r', b' '] + FIVES, {}),
    ('new-file-cut-short', 'pty', [], 80, 30,
     [b'fresh.rom\r', b'3\r', b' '] + values(['5', '6', '7']) + [b'256\r', b'k'], {}),
    ('device', 'pty', [], 80, 30, [b'/dev/null\r', b'1\r', b' '] + FIVES, {}),
    ('read-only', 'pty', [], 80, 30, [b'image.rom\r', b'1\r', b' ', b'5\r', b'k'], {'user': NOBODY}),
    ('read-only-args', 'pty', ['image.rom', '1'], 120, 40, [b' ', b'5\r', b'k'], {'user': NOBODY}),
    ('unlisted-folder', 'pty', [], 80, 30, [b'nolist/X.ROM\r', b'1\r', b' '] + FIVES,
     {'user': NOBODY, 'nolist': True}),
    ('resize', 'pty', [], 80, 30,
     [b'image.rom\r', ('resize', 120, 40), b'1\r', b' ', b'12\r', ('resize', 80, 30), b'k',
      ('resize', 200, 50), b'5', ('resize', 100, 30), CR, b'k'] + values(['3'] * 6), {}),
    ('too-small-meanwhile', 'pty', [], 80, 30,
     [b'image.rom\r', ('resize', 60, 20), b'1', CR, ('resize', 80, 30), b' ', b'3\r',
      ('resize', 79, 29), b'k', ('resize', 80, 30), b'4\r', b'k'] + values(['1'] * 6), {}),
    ('too-small-at-start', 'pty', ['image.rom', '1'], 70, 20, [b' ', ('resize', 90, 30), b' '] + FIVES, {}),
    ('typed-ahead', 'pty', [], 80, 30, [('raw', b'image.rom\r1\r ')] + values(['1'] * 8), {}),
    ('typed-ahead-all', 'pty', [], 120, 40,
     [('raw', b'image.rom\r1\r 1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk')], {}),
    ('scroll', 'pty', [], 120, 40, [b'image.rom\r'] + [b'0\r'] * 30 + [b'1\r', b' '] + values(['9'] * 8), {}),
    ('sigterm', 'pty', [], 120, 40, [b'image.rom\r', b'1\r', b' ', b'12', ('signal', signal.SIGTERM)], {}),
    ('sigint', 'pty', [], 80, 30, [b'image.rom\r', b'1\r', b' ', b'12\r', ('signal', signal.SIGINT), b'k'], {}),
    ('sigterm-after-writes', 'pty', [], 80, 30,
     [b'image.rom\r', b'1\r', b' '] + values(['9', '8']) + [('signal', signal.SIGTERM)], {}),
    ('hangup', 'pty', [], 120, 40, [b'image.rom\r', b'1\r', b' '] + values(['9', '8']) + [b'7', ('hangup',)], {}),
    ('hangup-at-key', 'pty', [], 80, 30, [b'image.rom\r', b'1\r', b' ', b'4\r', ('hangup',)], {}),
    ('ctrl-z-typed', 'pty', [], 80, 30, [b'image.rom\r', b'\x1a', BS, b'1\r', b' ', b'\x1a', BS, b'3\r', b'k']
     + values(['1'] * 7), {}),
    ('resize-while-typing', 'pty', [], 120, 40, [b'image.rom\r', b'1\r', b' ', b'25', ('resize', 80, 30), b'5',
                                                 ('resize', 130, 40), b'\r', b'k'] + values(['1'] * 7), {}),
    ('stop-and-continue', 'pty', [], 80, 30,
     [b'image.rom\r', b'1\r', b' ', b'12', ('signal', signal.SIGTSTP), ('signal', signal.SIGCONT), CR,
      b'k'] + values(['1'] * 7), {}),
    ('redir-full', 'redir', [], 0, 0, b'image.rom\r1\rk12\rk16\rk49\rk42\rk211\rk124\rk49\rk56\rk', {}),
    ('redir-line-feeds', 'redir', [], 0, 0, b'image.rom\n1\n\n1\n\n2\n\n3\n\n4\n\n5\n\n6\n\n7\n\n8\n\n', {}),
    ('redir-args', 'redir', ['image.rom', '3'], 0, 0, b'k1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk', {}),
    ('redir-same', 'redir', [], 0, 0, b'image.rom\r1\rk187\rk16\rk49\rk42\rk211\rk124\rk49\rk56\rk', {}),
    ('redir-early-end', 'redir', [], 0, 0, b'image.rom\r1\rk12\r', {}),
    ('redir-nothing', 'redir', [], 0, 0, b'', {}),
    ('redir-refusals', 'redir', [], 0, 0, b'image.rom\r0\rx\r2\rk300\rk', {}),
    ('redir-overflow', 'redir', [], 0, 0, b'image.rom\r1\rkabc\r99999\rk', {}),
    ('redir-break', 'redir', [], 0, 0, b'image.rom\r1\rk5\rk\x03', {}),
    ('redir-new-file', 'redir', [], 0, 0, b'brandnew.rom\r2\rk5\rk6\rk7\rk8\rk9\rk1\rk2\rk3\rk', {}),
    ('redir-utf8-name', 'redir', [], 0, 0, 'imag\u00e9.rom\r1\rk5\rk'.encode(), {'env': {'LC_ALL': 'C.UTF-8'}}),
    ('redir-missing-folder', 'redir', [], 0, 0, b'nodir/a.rom\r', {}),
    ('redir-args-missing', 'redir', ['missing.rom', '1'], 0, 0, b'k', {}),
    ('redir-args-creature-0', 'redir', ['image.rom', '0'], 0, 0, b'k', {}),
    ('redir-args-last', 'redir', ['image.rom', '16383'], 0, 0, b'k1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk', {}),
    ('redir-argv0-folder', 'redir', ['image.rom', '1'], 0, 0, b'k1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk',
     {'argv0': 'bin/tindre'}),
    ('redir-read-only', 'redir', ['image.rom', '1'], 0, 0, b'k1\rk', {'user': NOBODY}),
    ('in-redir', 'in-redir', [], 80, 30, b'image.rom\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk', {}),
    ('in-redir-args', 'in-redir', ['image.rom', '9'], 120, 40, b'k1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk', {}),
    ('out-redir', 'out-redir', [], 80, 30, FULL, {}),
    ('out-redir-args', 'out-redir', ['image.rom', '9'], 120, 40, ARGS, {}),
]

# What each answer mode says to each query.
ATTRIBUTES = b'\x1b[c'
PROTOCOL = b'\x1b[?u'
ANSWERS = {
    'da': {ATTRIBUTES: b'\x1b[?62;22c'},
    'sixel': {ATTRIBUTES: b'\x1b[?62;4;22c'},
    'kitty': {ATTRIBUTES: b'\x1b[?62;22c', PROTOCOL: b'\x1b[?0u'},
}

# Variables of the developer's own terminal that would change what the tool does.
CLEARED = ('TMUX', 'STY', 'TINDRE_ESC_MS', 'NO_COLOR', 'XTERM_VERSION', 'VTE_VERSION',
           'KONSOLE_VERSION', 'WT_SESSION', 'KITTY_WINDOW_ID', 'TERM_PROGRAM', 'LC_TERMINAL',
           'COLORFGBG', 'LINES', 'COLUMNS')


class FakeTerminal:
    """Answers each query the tool sends once, after the session's delay."""

    def __init__(self, mode, delay):
        self.answers = ANSWERS.get(mode, {})
        self.delay = delay
        self.pending = {}  # query -> (times seen, times answered, when last seen)

    def due(self, output):
        now = time.monotonic()
        reply = b''
        for query, answer in self.answers.items():
            seen, answered, since = self.pending.get(query, (0, 0, now))
            count = output.count(query)
            if count > seen:
                seen, since = count, now
            if seen > answered and now - since >= self.delay:
                reply += answer
                answered = seen
            self.pending[query] = (seen, answered, since)
        return reply


def files_in(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if not relative.startswith(('_', 'bin' + os.sep)):
                with open(path, 'rb') as f:
                    found[relative] = f.read()
    return found


def prepare(folder, binary, sample, options):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, '_bin'))
    shutil.copy(sample, os.path.join(folder, 'image.rom'))
    os.symlink(binary, os.path.join(folder, '_bin', 'tindre'))
    argv0 = options.get('argv0', 'tindre')
    if '/' in argv0:
        os.makedirs(os.path.join(folder, os.path.dirname(argv0)), exist_ok=True)
        os.symlink(binary, os.path.join(folder, argv0))
    if options.get('nolist'):
        unlisted = os.path.join(folder, 'nolist')
        os.makedirs(unlisted)
        shutil.copy(sample, os.path.join(unlisted, 'x.rom'))
        os.chmod(os.path.join(unlisted, 'x.rom'), 0o666)
        os.chmod(unlisted, 0o733)
    env = {k: v for k, v in os.environ.items() if k not in CLEARED}
    env.update(TERM='xterm-256color', COLORTERM='truecolor',
               PATH=os.path.join(folder, '_bin') + os.pathsep + env.get('PATH', '/usr/bin:/bin'))
    env.update(options.get('env', {}))
    user = options.get('user')
    if user is not None:
        os.chmod(folder, 0o755)

    def demote():
        # Run from a background job, this script has SIGINT and SIGQUIT ignored, which the tool
        # would keep: each session starts with the dispositions a terminal's shell gives.
        for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM):
            signal.signal(number, signal.SIG_DFL)
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
    return [argv0], env, demote


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', rows, columns, 0, 0))


def run_redirected(command, env, demote, folder, typed):
    with open(os.path.join(folder, '_stdout'), 'wb') as out, \
         open(os.path.join(folder, '_stderr'), 'wb') as err:
        try:
            done = subprocess.run(command, input=typed, stdout=out, stderr=err, cwd=folder, env=env,
                                  timeout=20, start_new_session=True, preexec_fn=demote)
            status = done.returncode
        except subprocess.TimeoutExpired:
            status = 'timed out'
    with open(os.path.join(folder, '_stdout'), 'rb') as out, \
         open(os.path.join(folder, '_stderr'), 'rb') as err:
        return {'status': status, 'stdout': out.read(), 'stderr': err.read()}


def run_on_terminal(command, env, demote, folder, kind, columns, rows, steps, options):
    master, slave = os.openpty()
    set_size(slave, columns, rows)
    # No echo once the tool has given the terminal back: keys sent while it ends, which a slower
    # machine takes longer to do, would otherwise show in the bytes.
    attributes = termios.tcgetattr(slave)
    attributes[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    stdin = stdout = slave
    typed_in = None
    if kind == 'in-redir':
        # The whole input is there before the tool starts, as with a file or a finished command.
        typed_in, feeder = os.pipe()
        os.write(feeder, steps)
        os.close(feeder)
        stdin = typed_in
        steps = []
    out_file = None
    if kind == 'out-redir':
        out_file = open(os.path.join(folder, '_stdout'), 'wb')
        stdout = out_file.fileno()

    def as_session_leader():
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        demote()

    tool = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=slave, cwd=folder, env=env,
                            start_new_session=True, preexec_fn=as_session_leader)
    os.close(slave)
    if typed_in is not None:
        os.close(typed_in)
    if out_file:
        out_file.close()
    seen = bytearray()
    terminal = FakeTerminal(options.get('answer'), options.get('delay', 0.0))

    def read_until_quiet(limit=15.0):
        """Reads until the tool is quiet for QUIET seconds; False once it has ended."""
        start = last = time.monotonic()
        while time.monotonic() - start < limit:
            ready = select.select([master], [], [], 0.02)[0]
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    chunk = b''
                if not chunk:
                    return False
                seen.extend(chunk)
                last = time.monotonic()
            elif tool.poll() is not None:
                return False
            reply = terminal.due(bytes(seen))
            if reply:
                os.write(master, reply)
                last = time.monotonic()
            if not ready and time.monotonic() - last >= QUIET:
                return True
        return True

    read_until_quiet()
    hung_up = False
    for step in steps:
        if tool.poll() is not None:
            break
        if step == ('hangup',):
            # The terminal goes away: what the tool sends afterwards is lost.
            os.close(master)
            hung_up = True
            break
        if isinstance(step, bytes):
            os.write(master, step)
        elif step[0] == 'raw':
            os.write(master, step[1])
            continue
        elif step[0] == 'sleep':
            time.sleep(step[1])
            continue
        elif step[0] == 'resize':
            set_size(master, step[1], step[2])
        elif step[0] == 'signal':
            os.kill(tool.pid, step[1])
        read_until_quiet()
    if not hung_up:
        read_until_quiet(limit=5.0)
    try:
        status = tool.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.killpg(tool.pid, signal.SIGKILL)
        tool.wait()
        status = 'timed out'
    # What was written just before the end.
    if not hung_up:
        try:
            while select.select([master], [], [], 0.05)[0]:
                chunk = os.read(master, 65536)
                if not chunk:
                    break
                seen.extend(chunk)
        except OSError:
            pass
        os.close(master)
    result = {'status': status, 'terminal': bytes(seen)}
    if kind == 'out-redir':
        with open(os.path.join(folder, '_stdout'), 'rb') as out:
            result['stdout'] = out.read()
    return result


def run(binary, sample, session, folder):
    name, kind, arguments, columns, rows, steps, options = session
    command, env, demote = prepare(folder, binary, sample, options)
    command += arguments
    if kind == 'redir':
        result = run_redirected(command, env, demote, folder, steps)
    else:
        result = run_on_terminal(command, env, demote, folder, kind, columns, rows, steps, options)
    result['files'] = files_in(folder)
    return result


def first_difference(old, new, around=60):
    at = 0
    while at < min(len(old), len(new)) and old[at] == new[at]:
        at += 1
    tail = 0
    while tail < min(len(old), len(new)) - at and old[-1 - tail] == new[-1 - tail]:
        tail += 1
    start = max(0, at - around)
    return ('from byte %d (%d and %d bytes, the last %d alike)\n      old: %r\n      new: %r' %
            (at, len(old), len(new), tail, old[start:len(old) - tail][:400],
             new[start:len(new) - tail][:400]))


def differences(old, new):
    found = []
    for key in ('status', 'terminal', 'stdout', 'stderr'):
        a, b = old.get(key), new.get(key)
        if a == b:
            continue
        if isinstance(a, bytes) and isinstance(b, bytes):
            found.append('%s %s' % (key, first_difference(a, b)))
        else:
            found.append('%s: old %r, new %r' % (key, a, b))
    for name in sorted(set(old['files']) | set(new['files'])):
        a, b = old['files'].get(name), new['files'].get(name)
        if a != b:
            found.append('file %s: old %s, new %s' % (
                name, 'none' if a is None else '%d bytes' % len(a), 'none' if b is None else '%d bytes' % len(b)))
    return found


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.strip().splitlines()[2])
    old, new, sample = (os.path.realpath(p) for p in sys.argv[1:4])
    wanted = sys.argv[4:]
    sessions = [s for s in SESSIONS if not wanted or any(w in s[0] for w in wanted)]
    if os.geteuid() != 0:
        skipped = [s[0] for s in sessions if 'user' in s[6]]
        if skipped:
            print('skipped (they need root to drop to another user): ' + ', '.join(skipped))
        sessions = [s for s in sessions if 'user' not in s[6]]
    work = tempfile.mkdtemp(prefix='tindre-sessions-')
    os.chmod(work, 0o755)
    try:
        with concurrent.futures.ThreadPoolExecutor(int(os.environ.get('JOBS', '8'))) as pool:
            runs = {(side, s[0]): pool.submit(run, binary, sample, s, os.path.join(work, side, s[0]))
                    for side, binary in (('a', old), ('b', new)) for s in sessions}
            differ = 0
            for session in sessions:
                before = runs['a', session[0]].result()
                found = differences(before, runs['b', session[0]].result())
                print('%-24s %-9s (exit status %s before)' % (
                    session[0], 'differs' if found else 'the same', before['status']))
                for line in found:
                    print('    ' + line)
                differ += bool(found)
                sys.stdout.flush()
        print('%d of %d sessions differ' % (differ, len(sessions)))
        return 1 if differ else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
