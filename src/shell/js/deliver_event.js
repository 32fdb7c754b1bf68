// Body of a function that the desktop calls in the bridge's world of the top frame with the
// arguments `event` (the event name) and `payload` (the payload as JSON text). It hands the
// event to the page world as a DOM event whose detail is JSON text.
document.dispatchEvent(new CustomEvent('vrel-desktop-event', {
    detail: JSON.stringify({ event: String(event), payload: String(payload) }),
}));
