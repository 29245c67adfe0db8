// The bar above or beside the game: full screen, the player's own picture (chosen or dropped on
// the page), the way back to the default picture, the computer's level, and the notice that says
// what happened, which the player may hide.
import { toggleFullScreen } from './screen.js';

const notice = document.getElementById('notice');
const noticeBox = document.getElementById('notices');  // the notice and its button
const defaultPictureButton = document.getElementById('default-picture');
const pictureInput = document.getElementById('picture');

export function say(text) {
  notice.textContent = text;
  notice.hidden = false;
  noticeBox.hidden = false;
}

// Hides the notice; with `text`, only while it still says that.
export function unsay(text = null) {
  if (text !== null && notice.textContent !== text) return;
  notice.hidden = true;
  noticeBox.hidden = true;
}

export function offerDefaultPicture(offered) {
  defaultPictureButton.hidden = !offered;
}

// `takePictures(files, folders)` gets what the player chose or dropped (perhaps nothing, perhaps
// several files) and the names of those that are folders; `chooseComputer(level)` runs when the
// player picks another level (the bar shows `computerLevel` first); `useDefaultPicture()` runs on Default picture.
export function installBar({ takePictures, useDefaultPicture, computerLevel, chooseComputer }) {
  document.getElementById('bar').hidden = false;
  const computer = document.getElementById('computer');
  computer.value = computerLevel;
  computer.addEventListener('change', () => {
    computer.blur();  // the space bar is the game's
    chooseComputer(computer.value);
  });
  document.getElementById('full-screen').addEventListener('click', (event) => {
    event.currentTarget.blur();  // the space bar is the game's, not the button's
    toggleFullScreen();
  });
  pictureInput.addEventListener('change', () => {
    const files = Array.from(pictureInput.files);
    pictureInput.value = '';
    if (files.length) takePictures(files);
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    // A folder comes as a file that cannot be read; only its entry, looked at now, tells.
    const folders = new Set();
    for (const item of (event.dataTransfer && event.dataTransfer.items) || []) {
      const entry = item.kind === 'file' && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (entry && entry.isDirectory) folders.add(entry.name);
    }
    takePictures(event.dataTransfer && Array.from(event.dataTransfer.files), folders);
  });
  document.getElementById('notice-close').addEventListener('click', (event) => {
    event.currentTarget.blur();
    unsay();
  });
  defaultPictureButton.addEventListener('click', () => {
    offerDefaultPicture(false);
    unsay();
    useDefaultPicture();
  });
}
