// Function body: scrolls the tab bar's list to `left` pixels ("end": as far as it goes), as a
// person's scrolling would, and answers the position it took.
const list = document.getElementById('tabs');
list.scrollLeft = left === 'end' ? list.scrollWidth : Number(left);
return String(list.scrollLeft);
