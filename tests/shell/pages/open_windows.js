// Function body run in the top frame of events.html: asks for two new windows, by window.open and
// by a link with a target, and answers what window.open returned.
const opened = window.open('vrel://localhost/index.html?open');
document.getElementById('blank').click();
return opened === null ? 'null' : 'a window';
