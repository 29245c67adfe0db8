// The page judges the PNG cases of tests/artwork/png_cases as the picture converter does (the
// converter's test reads the same table): each file taken becomes the same picture file, each
// refused one gets a notice with the reason. The oversized case holds no image data at all:
// only a refusal made from its header can name its size.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';

import { browserFixture, dropFiles, openGame, repoRoot, waitForScreen } from './support.mjs';

const casesFolder = path.join(repoRoot, 'tests/artwork/png_cases');
const shared = browserFixture();

function fnv1a(bytes) {
  let hash = 0x811C9DC5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

async function readCases() {
  const text = await readFile(path.join(casesFolder, 'cases.txt'), 'utf8');
  return text.split('\n').filter((line) => line && !line.startsWith('#'))
      .map((line) => {
        const [name, verdict, detail] = line.split('\t');
        return { name, verdict, detail };
      });
}

describe('the shared PNG cases', () => {
  test('are taken or refused by the page as by the converter', async () => {
    const cases = await readCases();
    assert.ok(cases.length >= 20);
    const { context, page, errors } = await openGame(shared.browser, shared.server.url);
    try {
      await waitForScreen(page);
      for (const { name, verdict, detail } of cases) {
        const bytes = await readFile(path.join(casesFolder, name));
        await page.evaluate(() => {
          document.getElementById('notice').hidden = true;
          window.pictureBefore = window.tumbrix.pictureBytes;
        });
        await dropFiles(page, [{ name, bytes }]);
        await page.waitForFunction(() => !document.getElementById('notice').hidden ||
                                          window.tumbrix.pictureBytes !== window.pictureBefore);
        const { notice, picture } = await page.evaluate(() => ({
          notice: document.getElementById('notice').hidden
                      ? null : document.getElementById('notice').textContent,
          picture: window.tumbrix.pictureBytes === window.pictureBefore
                       ? null : Array.from(window.tumbrix.pictureBytes),
        }));
        if (verdict === 'take') {
          assert.equal(notice, null, `${name} was refused`);
          assert.equal(fnv1a(picture), detail, `${name} became another picture`);
        } else {
          assert.equal(picture, null, `${name} was taken`);
          assert.match(notice, new RegExp(`^${name.replace(/\./g, '\\.')} is not a picture`));
          if (detail !== '-') assert.ok(notice.includes(detail), `${name}: ${notice}`);
        }
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
