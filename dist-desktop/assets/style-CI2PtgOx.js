// Shared by both pages: marks the document as styled once the style sheet is in place.
export function markStyled(root) {
  root.classList.add("styled");
}
