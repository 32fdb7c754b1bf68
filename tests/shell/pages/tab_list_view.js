// Function body: what the tab bar page draws of its tab list. Answers JSON: `size`, the list's
// length as the drawn tabs tell it (aria-setsize, 0 with none drawn); `drawn`, the tab elements in
// the list; `scroll`, the list's scrolling ({left, width, view}); `tabs`, the drawn tabs in
// document order, each {id, left (relative to the list's scrolled content), width, position
// (aria-posinset), selected (aria-selected), tabIndex, title (tooltip), active (class), inView,
// focused}; `copies`, the fading copies outside the list; `spacers`, the list's children that are
// no tab.
const list = document.getElementById('tabs');
const box = list.getBoundingClientRect();
const tabs = [...list.querySelectorAll(':scope > .tab')].map((element) => {
    const select = element.querySelector('[role="tab"]');
    const rectangle = element.getBoundingClientRect();
    return {
        id: select.id,
        left: Math.round(rectangle.left - box.left + list.scrollLeft),
        width: Math.round(rectangle.width),
        position: Number(select.getAttribute('aria-posinset')),
        selected: select.getAttribute('aria-selected'),
        tabIndex: select.tabIndex,
        title: select.title,
        active: element.classList.contains('active'),
        inView: rectangle.right > box.left && rectangle.left < box.right,
        focused: document.activeElement === select,
    };
});
const first = list.querySelector('[role="tab"]');
return JSON.stringify({
    size: first ? Number(first.getAttribute('aria-setsize')) : 0,
    drawn: tabs.length,
    scroll: { left: list.scrollLeft, width: list.scrollWidth, view: list.clientWidth },
    tabs,
    copies: document.querySelectorAll('body > .tab').length,
    spacers: list.children.length - tabs.length,
});
