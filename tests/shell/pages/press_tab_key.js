// Function body: a key press on the tab bar's list as its listener sees it, on the focused tab
// (the tab `focusId` is focused first when given), from `key`, the JSON text of a KeyboardEventInit.
if (typeof focusId === 'string' && focusId !== '')
    document.getElementById(focusId).focus();
const target = document.activeElement;
target.dispatchEvent(new KeyboardEvent('keydown', { ...JSON.parse(key), bubbles: true, cancelable: true }));
return 'pressed';
