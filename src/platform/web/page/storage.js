// What the page keeps in the browser across visits, under these names.
export const kStoredPictureKey = 'tumbrix-picture';
export const kStoredComputerKey = 'tumbrix-computer';
