// Function body: whether this document still holds subscriptions made before ("object") or was
// loaded anew ("undefined").
return typeof window.__unlisten;
