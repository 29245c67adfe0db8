#!/usr/bin/env python3
"""Names a built web folder's version and writes what each file of it must be.

    stamp_folder.py FOLDER PAGE_TEMPLATE WORKER_TEMPLATE FIRST_SCREEN_PNG [VERSION]

Writes FOLDER/index.html and FOLDER/sw.js from their templates: @FIRST_SCREEN@ in the page
becomes the first screen's PNG in base64 (the page shows it while its module loads, and gives
it to the game as the default picture), @VERSION@ the version
(by default a hash of everything the folder serves), @HASHES@ in the page the SHA-256 of the
script and the module it must run together, and @FILES@ in the worker the SHA-256 of every file
it keeps, the page among them. The worker keeps a version only when every file it fetched is
exactly that, so a folder caught half uploaded is never kept.
"""
import base64
import hashlib
import json
import os
import sys

# What the worker keeps of a version, besides the page; the versioned ones are asked for by it.
VERSIONED = ['tumbrix.js', 'tumbrix.wasm']
PLAIN = ['manifest.webmanifest', 'tumbrix.png', 'icon-192.png', 'icon-512.png',
         'icon-maskable.png']
# The page checks the two that must come from one build.
CHECKED_BY_PAGE = ['tumbrix.js', 'tumbrix.wasm']


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    folder, page_template, worker_template, first_screen = sys.argv[1:5]
    contents = {}
    for name in VERSIONED + PLAIN:
        with open(os.path.join(folder, name), 'rb') as file:
            contents[name] = file.read()
    with open(page_template, encoding='utf-8') as file:
        page = file.read()
    with open(worker_template, encoding='utf-8') as file:
        worker = file.read()
    with open(first_screen, 'rb') as file:
        page = page.replace('@FIRST_SCREEN@', base64.b64encode(file.read()).decode('ascii'))
    if len(sys.argv) > 5:
        version = sys.argv[5]
    else:
        everything = hashlib.sha256((page + worker).encode())
        for name in VERSIONED + PLAIN:
            everything.update(contents[name])
        version = everything.hexdigest()[:16]
    page = page.replace('@VERSION@', version).replace(
        '@HASHES@', json.dumps({name: sha256(contents[name]) for name in CHECKED_BY_PAGE}))
    files = {'./': sha256(page.encode())}
    files.update({f'{name}?v={version}': sha256(contents[name]) for name in VERSIONED})
    files.update({name: sha256(contents[name]) for name in PLAIN})
    worker = worker.replace('@VERSION@', version).replace('@FILES@', json.dumps(files))
    with open(os.path.join(folder, 'index.html'), 'w', encoding='utf-8') as file:
        file.write(page)
    with open(os.path.join(folder, 'sw.js'), 'w', encoding='utf-8') as file:
        file.write(worker)
    print(version)


main()
