// Function body run in the top frame of events.html: sends its subframe to `url` and answers the
// address the frame has once the new document has loaded.
const frame = document.getElementById('frame');
await new Promise((resolve) => {
    frame.addEventListener('load', resolve, { once: true });
    frame.contentWindow.location.href = url;
});
return frame.contentWindow.location.href;
