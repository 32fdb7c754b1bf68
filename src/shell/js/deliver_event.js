// Body of a function that the desktop calls in the bridge's world of the top frame with the
// arguments `event` (the event name) and `payload` (the payload as JSON text). It hands the
// event to the page world as a DOM event whose detail is one string: the event name, a line feed
// and the payload's JSON text as it came (an event name of the desktop's holds no line feed).
// The payload is neither parsed nor encoded again here: it may be megabytes long.
document.dispatchEvent(new CustomEvent('vrel-desktop-event', {
    detail: String(event) + '\n' + String(payload),
}));
