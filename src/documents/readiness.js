// Started by the PDF renderer in a loaded document, which calls this function with the two
// titles it watches for: it waits for fonts, the document's own preparation
// (prepareTessaryPdf) and every image, forces layout, then sets the title to the ready title,
// or to the error title followed by the error's message. Before the ready title it keeps the
// document's own title (its title, else its first heading) for title-restoring.js.
(function (readyTitle, errorTitle) {
  (async function () {
    if (document.fonts && document.fonts.ready) {
      await document.fonts.ready;
    }
    if (typeof window.prepareTessaryPdf === "function") {
      await window.prepareTessaryPdf();
    }
    await Promise.all(Array.from(document.images).map(async function (image) {
      // Printing must not meet a picture whose decoded pixels were dropped or cut down to its
      // shown size meanwhile: a synchronous picture is decoded whole when the page is painted.
      image.decoding = "sync";
      if (typeof image.decode === "function") {
        await image.decode();
      } else if (!image.complete) {
        await new Promise(function (resolve, reject) {
          image.addEventListener("load", resolve, { once: true });
          image.addEventListener("error", function () {
            reject(new Error("A document image could not load."));
          }, { once: true });
        });
      }
      if (image.naturalWidth === 0) {
        throw new Error("A document image could not load.");
      }
    }));
    void document.documentElement.scrollHeight;
    var heading = document.querySelector("h1");
    window.kvPdfTitle = document.title || (heading ? heading.textContent.replace(/\s+/g, " ").trim() : "");
    document.title = readyTitle;
  })().catch(function (error) {
    var message = error && typeof error.message === "string" ? error.message : String(error);
    document.title = errorTitle + message;
  });
})
