// Lays the Tessary document out inside the hidden print view: measures the rendered text and
// pictures and builds A4 pages of two columns itself. Texts from the data only ever become text
// content, never markup. Called by the renderer's readiness script before printing.
(function () {
  "use strict";
  var CHAPTERS = [
    ["Overview & hook", ["summary", "primary_format", "hook", "opening_hook", "tone_and_format"]],
    ["Scene-by-scene breakdown", ["structure", "shot_map", "production_scene_groups", "candidate_shot_map", "evidence_frame_timestamps"]],
    ["Persuasion & editing", ["persuasion", "cta", "cta_analysis", "closing", "editing_patterns", "visual_style", "visual_analysis", "audio_and_voice", "audio_analysis", "avatar_details", "comparison_taxonomy"]],
    ["Reusable tessary", ["what_appears_to_work", "reusable_elements", "notable_moments", "weaknesses", "uncertainties"]],
    ["Transcript & technical notes", ["transcript", "transcript_segments", "source_video_metadata", "product_service_references", "potential_video_platform_used", "tessary_schema_version", "scene_grouping_version"]]
  ];
  var LABELS = { shot_map: "Production scene list", structure: "Timed advertising beats", cta: "CTA", cta_analysis: "CTA analysis" };
  var WEB_ADDRESS = "kelvaro.ai";
  var hasOwn = function (object, key) { return Object.prototype.hasOwnProperty.call(object, key); };

  function pad2(n) { var t = String(n); return t.length < 2 ? "0" + t : t; }
  function label(key) {
    if (hasOwn(LABELS, key)) return LABELS[key];
    var text = String(key).replace(/_/g, " ");
    return text.charAt(0).toUpperCase() + text.slice(1);
  }
  function scalar(value) {
    if (value === null || value === undefined) return "Not recorded";
    if (value === true) return "Yes";
    if (value === false) return "No";
    if (typeof value === "number") return Number.isInteger(value) ? String(value) : String(Math.round(value * 1000) / 1000);
    return String(value);
  }
  function isContainer(value) { return value !== null && typeof value === "object"; }
  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function field(key, value) {
    var paragraph = element("p");
    if (key !== "") paragraph.appendChild(element("strong", null, label(key) + ": "));
    paragraph.appendChild(document.createTextNode(scalar(value)));
    return paragraph;
  }
  function flatten(value, key, out) {
    if (!isContainer(value)) { out.push(field(key, value)); return; }
    var isArray = Array.isArray(value);
    var keys = isArray ? value.map(function (_, i) { return i; }) : Object.keys(value);
    if (keys.length === 0) { out.push(field(key, "None recorded")); return; }
    if (key !== "") out.push(element("h4", "heading", label(key)));
    if (isArray && value.every(function (item) { return item === null || typeof item !== "object"; })) {
      value.forEach(function (item, i) { out.push(field(pad2(i + 1), item)); });
      return;
    }
    keys.forEach(function (k) { flatten(value[k], isArray ? (k + 1) + " / Detail" : k, out); });
  }
  function decodeImages(root) {
    return Promise.all(Array.from(root.querySelectorAll("img")).map(function (image) {
      return image.decode().then(function () {
        if (image.naturalWidth === 0) throw new Error("A tessary image could not load.");
      });
    }));
  }

  window.prepareTessaryPdf = async function () {
    if (window.tessaryPdfPrepared) return;
    var data = JSON.parse(document.getElementById("tessary-data").textContent);
    var tessary = data.tessary;
    var isObject = tessary !== null && typeof tessary === "object" && !Array.isArray(tessary);
    var images = data.images || [];
    var pool = document.getElementById("tessary-images");
    var picture = function (index, className) {
      var image = element("img", className);
      image.src = pool.children[index].getAttribute("src");
      image.alt = images[index].name;
      return image;
    };
    var root = document.getElementById("document");
    root.textContent = "";
    var title = data.title;
    var pages = [];

    function page(heading, id) {
      var article = element("article", "page");
      if (id) article.id = id;
      var brand = element("header", "brand");
      var logo = element("img");
      logo.src = data.logo;
      logo.alt = "KV";
      brand.appendChild(logo);
      brand.appendChild(element("span", null, "KELVARO"));
      brand.appendChild(element("small", null, title));
      article.appendChild(brand);
      article.appendChild(element("h2", null, heading));
      var footer = element("footer", "footer");
      footer.appendChild(element("span", null, WEB_ADDRESS + " | Source video analysis"));
      footer.appendChild(element("span", "page-number"));
      article.appendChild(footer);
      root.appendChild(article);
      pages.push(article);
      return article;
    }
    function row(article) {
      var columns = element("div", "columns");
      var first = element("div", "column");
      var second = element("div", "column");
      columns.appendChild(first);
      columns.appendChild(second);
      article.appendChild(columns);
      return [first, second];
    }
    function fits(column, blocks) {
      blocks.forEach(function (block) { column.appendChild(block); });
      var fit = column.scrollHeight <= column.clientHeight + 0.5;
      blocks.forEach(function (block) { column.removeChild(block); });
      return fit;
    }

    // Cover.
    var cover = page("Complete video tessary", "contents");
    cover.appendChild(element("h1", null, title));
    var subtitle = [];
    var meta = isObject && isContainer(tessary.source_video_metadata) ? tessary.source_video_metadata : null;
    var metaDuration = meta ? meta.duration_seconds : undefined;
    var duration = metaDuration !== null && metaDuration !== undefined ? Number(metaDuration)
      : (data.duration_seconds === null || data.duration_seconds === undefined ? NaN : Number(data.duration_seconds));
    if (isFinite(duration) && duration > 0) subtitle.push(duration.toFixed(2) + " seconds");
    var set = function (v) { return v !== undefined && v !== null && v !== 0 && v !== ""; };
    if (meta && set(meta.width) && set(meta.height)) subtitle.push(meta.width + " x " + meta.height);
    if (isObject && isContainer(tessary.primary_format) && set(tessary.primary_format.format_name)) subtitle.push(String(tessary.primary_format.format_name));
    cover.appendChild(element("p", "subtitle", subtitle.join(" | ")));
    var summary = isObject && typeof tessary.summary === "string" ? tessary.summary : "";
    if (summary.length > 650) summary = summary.slice(0, 647) + "...";
    cover.appendChild(element("p", "cover-summary", summary));
    cover.appendChild(element("h3", null, "Chapters"));
    var toc = element("nav", "toc");
    var tocNumbers = [];
    CHAPTERS.forEach(function (chapter, i) {
      var link = element("a");
      link.href = "#chapter-" + (i + 1);
      link.appendChild(element("span", "number", pad2(i + 1)));
      link.appendChild(element("span", null, chapter[0]));
      var number = element("span", "page-number");
      link.appendChild(number);
      tocNumbers.push(number);
      toc.appendChild(link);
    });
    cover.appendChild(toc);
    if (images.length > 0) {
      cover.appendChild(element("h3", null, "A visual map of the source"));
      var strip = element("div", "filmstrip");
      for (var f = 0; f < images.length && f < 7; f += 1) strip.appendChild(picture(f));
      cover.appendChild(strip);
    }
    cover.appendChild(element("p", "note", "Complete supplied analysis with source images. Observations and testimonial claims are not measured performance results or independently verified product claims. Promotional wording is quoted from the source, not a current offer."));

    // The measuring page stays off-screen and off the count.
    var measuring = page("Measuring");
    measuring.classList.add("measure");
    pages.pop();
    var measureColumn = row(measuring)[0];

    function splitText(paragraph) {
      var words = paragraph.textContent.split(/\s+/).filter(function (w) { return w !== ""; });
      if (words.length < 2) throw new Error("A tessary field is too large to fit a PDF column.");
      var low = 1, high = words.length - 1, best = 0;
      while (low <= high) {
        var middle = Math.floor((low + high) / 2);
        if (fits(measureColumn, [element("p", null, words.slice(0, middle).join(" "))])) { best = middle; low = middle + 1; } else { high = middle - 1; }
      }
      if (best === 0) throw new Error("A tessary field could not be paginated.");
      return [element("p", null, words.slice(0, best).join(" ")), element("p", null, words.slice(best).join(" "))];
    }

    if (document.fonts && document.fonts.ready) await document.fonts.ready;
    await decodeImages(cover);

    var shown = {};
    for (var c = 0; c < CHAPTERS.length; c += 1) {
      var name = CHAPTERS[c][0];
      var blocks = [];
      var details = 0;
      if (c === 0) blocks.push(element("p", "note", "Full source analysis, organized into chapters. Field timings are rounded to milliseconds for readability."));
      CHAPTERS[c][1].forEach(function (key) {
        if (!isObject || !hasOwn(tessary, key)) return;
        shown[key] = true;
        details += 1;
        var value = tessary[key];
        blocks.push(element("h3", "heading", label(key)));
        if (key === "structure" && Array.isArray(value)) {
          value.forEach(function (beat, i) {
            var b = isContainer(beat) && !Array.isArray(beat) ? beat : {};
            var group = element("div");
            var kind = b.structure_type !== undefined && b.structure_type !== null ? b.structure_type : "Source moment";
            group.appendChild(element("h4", null, pad2(i + 1) + " / " + label(kind)));
            var hasStart = b.start_seconds !== undefined, hasEnd = b.end_seconds !== undefined;
            if (hasStart || hasEnd) group.appendChild(element("p", "muted", scalar(b.start_seconds) + "-" + scalar(b.end_seconds) + " seconds"));
            if (typeof b.start_seconds === "number" && typeof b.end_seconds === "number") {
              for (var m = 0; m < images.length; m += 1) {
                var t = images[m].time_seconds;
                if (t !== null && t >= b.start_seconds && t < b.end_seconds) { group.appendChild(picture(m, "scene-image")); break; }
              }
            }
            if (b.description !== undefined) group.appendChild(element("p", null, scalar(b.description)));
            blocks.push(group);
            flatten(beat, "", blocks);
          });
        } else {
          flatten(value, "", blocks);
        }
      });
      if (c === CHAPTERS.length - 1) {
        if (isObject) {
          Object.keys(tessary).forEach(function (key) {
            if (shown[key]) return;
            details += 1;
            blocks.push(element("h3", "heading", label(key)));
            flatten(tessary[key], "", blocks);
          });
        } else {
          details += 1;
          blocks.push(element("h3", "heading", "Source tessary"));
          flatten(tessary, "", blocks);
        }
        if (images.length > 0) {
          details += 1;
          blocks.push(element("h3", "heading", "Source image references"));
          images.forEach(function (image, i) {
            var figure = element("figure", "source-figure");
            figure.appendChild(picture(i));
            figure.appendChild(element("figcaption", null, image.name));
            blocks.push(figure);
          });
        }
      }
      if (details === 0) blocks.push(element("p", "muted", "No details recorded for this chapter."));

      blocks.forEach(function (block) { measureColumn.appendChild(block); });
      await decodeImages(measureColumn);
      blocks.forEach(function (block) { measureColumn.removeChild(block); });

      var heading = pad2(c + 1) + " / " + name;
      var columns = row(page(heading, "chapter-" + (c + 1)));
      var current = 0;
      tocNumbers[c].textContent = pad2(pages.length);
      var queue = blocks.slice();
      while (queue.length > 0) {
        var group = [queue.shift()];
        while (group[group.length - 1].classList.contains("heading") && queue.length > 0) group.push(queue.shift());
        if (!fits(columns[current], group)) {
          if (columns[current].childNodes.length > 0) {
            if (current === 0) { current = 1; } else { columns = row(page(heading)); current = 0; }
          }
          if (!fits(columns[current], group)) {
            if (group.length > 1) {
              queue = group.slice(1).concat(queue);
              group = [group[0]];
            } else if (group[0].tagName === "P") {
              var pieces = splitText(group[0]);
              group = [pieces[0]];
              queue.unshift(pieces[1]);
            } else {
              throw new Error("A source block exceeds the tessary PDF page height.");
            }
          }
        }
        group.forEach(function (block) { columns[current].appendChild(block); });
      }
    }

    root.removeChild(measuring);
    pages.forEach(function (article, i) {
      article.querySelector(".footer .page-number").textContent = pad2(i + 1) + " / " + pad2(pages.length);
    });
    if (cover.scrollHeight > cover.clientHeight + 1) throw new Error("The tessary cover exceeds one page.");
    document.title = title + " | Complete Video Tessary";
    window.tessaryPdfPrepared = true;
  };
})();
