// The extension's service worker: hands the page script's messages to the handler and sends its
// replies back to the tab and frame that asked. State lives in this worker's memory only: a
// worker stopped by the browser forgets the log-in, and the user opens the link again.
import { createHandler } from "./handler.mjs";

const handler = createHandler({
  now: () => Date.now(),
  fetch: (address, init) => fetch(address, init),
  send: (page, name, userInfo) => {
    // The page may have gone or navigated away meanwhile.
    chrome.tabs.sendMessage(page.tabId, { name, userInfo }, { frameId: page.frameId }).catch(() => {});
  },
  schedule: (callback, delay) => setTimeout(callback, delay),
});

chrome.runtime.onMessage.addListener((message, sender) => {
  if (!sender.tab || !message || typeof message.name !== "string") return;
  handler.handleMessage(message.name, { tabId: sender.tab.id, frameId: sender.frameId, url: sender.url }, message.userInfo);
});
