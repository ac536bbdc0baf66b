// The extension's service worker: hands the page script's messages to the handler and sends its
// replies back to the tab and frame that asked. State lives in this worker's memory only: a
// worker stopped by the browser forgets the log-in, and the user opens the link again. The
// Fillgate server is asked from here, with the extension's own origin, never from a page.
import { createHandler } from "./handler.mjs";

const handler = createHandler({
  now: () => Date.now(),
  fetch: (address, init) => fetch(address, init),
  send: (page, name, userInfo) => {
    // The page may have gone or navigated away meanwhile.
    const reply = { name, userInfo };
    const sent = page.tabId === undefined
      ? chrome.runtime.sendMessage(reply)
      : chrome.tabs.sendMessage(page.tabId, reply, { frameId: page.frameId });
    sent.catch(() => {});
  },
  schedule: (callback, delay) => setTimeout(callback, delay),
  extensionOrigin: new URL(chrome.runtime.getURL("")).origin,
});

// The sender's tab, frame, address and origin come from the browser, not from the message.
chrome.runtime.onMessage.addListener((message, sender) => {
  if (sender.id !== chrome.runtime.id || !message || typeof message.name !== "string") return;
  const page = { tabId: sender.tab?.id, frameId: sender.frameId, url: sender.url, origin: sender.origin };
  handler.handleMessage(message.name, page, message.userInfo);
});
