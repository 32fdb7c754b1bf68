// Function body run in the top frame of frame_link.html: answers once its frame has loaded.
if (!window.__frameLoaded)
    await new Promise((resolve) => document.querySelector('iframe').addEventListener('load', resolve, { once: true }));
return 'loaded';
