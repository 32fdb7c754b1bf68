// Function body: gives the document the title `title`.
document.title = title;
return document.title;
