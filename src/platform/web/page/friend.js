// Playing a friend online: Play a friend makes a room on the game server that served the page
// and shows the link to send, with a button that copies it (or shares it, on a phone); a page
// opened on that link joins the room as Player #2. The game plays the room; this says in the
// notice, outside the game's picture, what happens in it.
import { say, unsay } from './bar.js';

const kStatusPath = 'status';  // the game server's status answer, beside the page
const kCopiedMs = 2000;

const friendButton = document.getElementById('play-friend');
const friendBox = document.getElementById('friend');
const friendLink = document.getElementById('friend-link');
const copyLinkButton = document.getElementById('copy-link');
const friendRetry = document.getElementById('friend-retry');

// The game's command line for the room this page's address joins, or null.
export function joinArgumentsOfAddress() {
  const room = /(?:^|[#&?])room=/;
  return room.test(window.location.hash) || room.test(window.location.search)
    ? [`--join=${window.location.href}`] : null;
}

// The page itself, as the game makes its invite link from it.
function pageAddress() {
  return `${window.location.origin}${window.location.pathname}`;
}

let friendNews = null;  // what the game last said of the room
let friendConnection = null;  // what the connection last said of itself
let friendRetryAction = null;
let friendShowing = false;

function offerRetry(action) {
  friendRetryAction = action;
  friendRetry.hidden = action === null;
}

function showLink(link) {
  friendBox.hidden = !link;
  if (link && friendLink.value !== link) friendLink.value = link;
}

// The notice for what the room and the connection say now.
function tellFriendNews(restart) {
  if (!friendShowing) return;
  const news = friendNews;
  const connection = friendConnection;
  const maker = !news || news.ownSeat === 1;
  showLink(maker && news && !news.ended && news.inviteLink && !news.friendJoined
    ? news.inviteLink : '');
  if (news && news.ended) {
    if (connection && connection.failed) {
      say('The game server cannot be reached.');
      offerRetry(restart);
    } else if (news.friendPresence === 'gone') {
      say('Your friend has left the game: it goes on on this device.');
      offerRetry(null);
    } else {
      const why = news.endedWhy.replace(/\.$/, '');
      say(`The friend's game has ended: ${why.charAt(0).toLowerCase()}${why.slice(1)}.`);
      offerRetry(null);
    }
    return;
  }
  if (connection && !connection.up) {
    if (connection.everUp) {
      say('The connection to the game server was lost: reconnecting...');
      offerRetry(() => window.tumbrix.reconnect());
    } else if (connection.failures > 0) {
      say('The game server cannot be reached: trying again...');
      offerRetry(() => window.tumbrix.reconnect());
    } else {
      say('Connecting to the game server...');
      offerRetry(null);
    }
    return;
  }
  offerRetry(null);
  if (!news || (maker && !news.inviteLink)) {
    say(maker ? 'Making a room on the game server...' : "Joining your friend's game...");
  } else if (maker && !news.friendJoined) {
    say('Waiting for your friend: send them this link.');
  } else if (news.friendPresence === 'away') {
    say('Your friend lost the connection: their seat is kept for them a while.');
  } else if (news.friendPresence === 'gone') {
    say('Your friend has left the game.');
  } else if (news.friendPresence === 'here') {
    say(maker ? 'Your friend joined: you are Player #1, the lower row.'
              : "You joined your friend's game: you are Player #2, the upper row.");
  } else {
    say("Joining your friend's game...");
  }
}

// A phone shares the link through its own sheet; elsewhere it is copied.
const sharesLink = Boolean(navigator.share) && navigator.maxTouchPoints > 0;
const kLinkButtonText = sharesLink ? 'Share link' : 'Copy link';

async function copyLink() {
  const link = friendLink.value;
  if (sharesLink) {
    try {
      await navigator.share({ title: 'Tumbrix', text: 'Play Tumbrix with me:', url: link });
    } catch (error) {
      // Put away by the player: the link stays on the page.
    }
    return;
  }
  friendLink.select();
  try {
    await navigator.clipboard.writeText(link);
  } catch (error) {
    // No clipboard for a page on plain http: the selected link is copied the old way.
    document.execCommand('copy');
  }
  copyLinkButton.textContent = 'Copied';
  setTimeout(() => { copyLinkButton.textContent = kLinkButtonText; }, kCopiedMs);
}

// Whether the page's own server is the game server: it answers its status; a plain web server
// does not. Null when no server answers at all.
async function servedByGameServer() {
  try {
    const response = await fetch(kStatusPath, { cache: 'no-store' });
    if (!response.ok) return false;
    const status = await response.json();
    return typeof status === 'object' && status !== null && 'rooms' in status;
  } catch (error) {
    return error instanceof SyntaxError ? false : null;
  }
}

// `page` is the object the game talks to; `startFriendGame(args)` starts the game with the
// command line of a friend's game.
export function installFriend(page, startFriendGame) {
  let lastArguments = null;
  const restart = () => { if (lastArguments) startFriendGame(lastArguments); };
  page.friendRoom = (news) => {
    friendNews = news;
    page.friendNews = news;  // for a test to look at
    tellFriendNews(restart);
  };
  page.connectionChanged = (state) => {
    friendConnection = state;
    tellFriendNews(restart);
  };
  page.friendGameStarting = (args) => {
    lastArguments = args;
    friendNews = null;
    friendConnection = null;
    friendShowing = true;
    tellFriendNews(restart);
  };
  friendButton.addEventListener('click', async (event) => {
    event.currentTarget.blur();  // the space bar is the game's
    say('Looking for the game server...');
    offerRetry(null);
    const served = await servedByGameServer();
    if (served === null) {
      say('The game server cannot be reached.');
      friendShowing = false;
      offerRetry(() => friendButton.click());
      return;
    }
    if (!served) {
      say('This page was served by a plain web server, with no game server behind it: ' +
          'to play a friend, open the game from tumbrix-server (scripts/web runs one).');
      friendShowing = false;
      offerRetry(null);
      return;
    }
    startFriendGame([`--play-friend=${pageAddress()}`]);
  });
  copyLinkButton.textContent = kLinkButtonText;
  copyLinkButton.addEventListener('click', (event) => {
    event.currentTarget.blur();
    copyLink();
  });
  friendRetry.addEventListener('click', (event) => {
    event.currentTarget.blur();
    if (friendRetryAction) friendRetryAction();
  });
}

// The game goes on without a room: its notice, link and button go.
// A friend's game is on this page, or starting.
export function friendGameOn() {
  return friendShowing;
}

export function endFriendGame() {
  if (!friendShowing) return;
  friendShowing = false;
  friendNews = null;
  friendConnection = null;
  showLink('');
  offerRetry(null);
  unsay();
}
