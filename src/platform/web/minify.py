#!/usr/bin/env python3
"""Minifies a script or a style sheet of the page with esbuild.

    minify.py js|css FILE > OUT

What the build writes in later, @NAME@, may stand anywhere, even where the text is not yet
JavaScript (`const kFiles = @FILES@;`): it is kept as it is.
"""
import re
import subprocess
import sys

PLACEHOLDER = re.compile(r'@([A-Z_]+)@')
STAND_IN = re.compile(r'__placeholder_([A-Z_]+)__')


def minified(text, loader):
    # A placeholder stands as a plain name while the text is minified: a global, never renamed.
    stood_in = PLACEHOLDER.sub(r'__placeholder_\1__', text)
    result = subprocess.run(['esbuild', f'--loader={loader}', '--minify', '--log-level=warning'],
                            input=stood_in, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f'minify: esbuild failed:\n{result.stderr}')
    return STAND_IN.sub(r'@\1@', result.stdout.strip())


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('js', 'css'):
        sys.exit(__doc__)
    with open(sys.argv[2], encoding='utf-8') as file:
        sys.stdout.write(minified(file.read(), sys.argv[1]) + '\n')
