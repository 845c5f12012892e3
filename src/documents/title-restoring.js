// Puts back the document's own title that readiness.js kept in place of the ready title.
if (typeof window.kvPdfTitle === "string") document.title = window.kvPdfTitle;
