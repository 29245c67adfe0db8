#!/usr/bin/env python3
"""Puts the page's modules into the page itself, so that it starts with no request of its own.

    bundle_page.py PAGE.html CONSTANTS.js [NAME=FILE ...] > OUT.html

Each line `<script data-bundle="a.js b.js"></script>` of the page (or `<script type="module"
data-bundle=...>`, which runs once the page is parsed) becomes one inline script holding those
modules (from page/ beside this file; constants.js is the one the build made), in
that order, in one function's scope: their imports dropped, their exports plain names. A module
may import only what comes before it in the same script. Each @NAME@ of a NAME=FILE becomes
that file's bytes in base64 (a small WebAssembly module the page runs, say). The scripts and
the style sheet are minified (minify.py): the page is the largest file after the module, and the
browser reads all of it before the first screen.
"""
import base64
import os
import re
import sys

from minify import minified

HERE = os.path.dirname(os.path.abspath(__file__))
IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([\w.]+)';\n", re.M)
BUNDLE = re.compile(r'^<script( type="module")? data-bundle="([^"]+)"></script>$', re.M)
STYLE = re.compile(r'^<style>\n(.*?)</style>$', re.M | re.S)


def module_text(name, constants):
    path = constants if name == 'constants.js' else os.path.join(HERE, 'page', name)
    with open(path, encoding='utf-8') as file:
        return file.read()


def bundle(names, constants, script_type):
    parts = []
    for name in names:
        text = module_text(name, constants)
        for match in IMPORT.finditer(text):
            if match.group(2) not in names[:names.index(name)]:
                sys.exit(f'bundle_page: {name} imports {match.group(2)}, which is not before it')
        text = IMPORT.sub('', text)
        if re.search(r'^import\b', text, re.M):
            sys.exit(f'bundle_page: {name} has an import of another form')
        text = re.sub(r'^export (?=(const|let|function|async function|class) )', '', text,
                      flags=re.M)
        if re.search(r'^export\b', text, re.M) or '</script' in text:
            sys.exit(f'bundle_page: {name} cannot be put inline as it is')
        parts.append(f'// {name}\n{text}')
    script = "(function () {\n'use strict';\n" + '\n'.join(parts) + '})();\n'
    return f"<script{script_type or ''}>{minified(script, 'js')}</script>"


def main():
    page_path, constants = sys.argv[1], sys.argv[2]
    with open(page_path, encoding='utf-8') as file:
        page = file.read()
    page = BUNDLE.sub(lambda match: bundle(match.group(2).split(), constants, match.group(1)), page)
    page = STYLE.sub(lambda match: f'<style>{minified(match.group(1), "css")}</style>', page)
    for argument in sys.argv[3:]:
        name, path = argument.split('=', 1)
        placeholder = f'@{name}@'
        if placeholder not in page:
            sys.exit(f'bundle_page: the page has no {placeholder}')
        with open(path, 'rb') as file:
            page = page.replace(placeholder, base64.b64encode(file.read()).decode('ascii'))
    sys.stdout.write(page)


main()
