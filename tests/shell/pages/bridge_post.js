// Function body run in the bridge's own script world with `message` (JSON text): posts that value
// to the desktop's message handler as the bridge would, and answers the text the desktop replied.
return await window.webkit.messageHandlers.vrelDesktop.postMessage(JSON.parse(message));
