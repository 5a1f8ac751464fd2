// The rich document editor page. It talks to the host through `post(type, payload)` and
// answers the host's scripts `editor.load`, `editor.saved`, `editor.image` and `notice`.
// Every HTML it is given (a document to load, a paste, a drop) is cleaned down to what the
// .docx writer converts, so no script, event handler, frame, form or outside picture can
// reach the document.
"use strict";

(function () {
  // ---- The bridge ----------------------------------------------------------------------

  var bridge = null;
  var waiting = [];
  var LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

  function post(type, payload) {
    var message = { type: String(type) };
    if (payload) for (var key in payload) if (Object.prototype.hasOwnProperty.call(payload, key)) message[key] = payload[key];
    // A lone surrogate has no UTF-8 form: the host could not read the message, and the edit
    // would be lost without a word. It travels as U+FFFD instead.
    var text = JSON.stringify(message, function (key, value) {
      return typeof value === "string" ? value.replace(LONE_SURROGATE, "\ufffd") : value;
    });
    if (bridge) bridge.receive(text);
    else waiting.push(text);
  }
  window.post = post;

  function connect() {
    if (typeof QWebChannel === "undefined" || !window.qt || !qt.webChannelTransport) {
      // Without the host there is nothing to load; the page stays empty.
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.bridge;
      var queued = waiting;
      waiting = [];
      queued.forEach(function (text) { bridge.receive(text); });
      post("ready");
    });
  }

  window.addEventListener("error", function (event) {
    post("editorIssue", { context: "runtime", message: String(event.message || "Unknown editor issue") });
  });
  window.addEventListener("unhandledrejection", function (event) {
    post("editorIssue", { context: "promise", message: String(event.reason) });
  });

  // ---- Cleaning HTML -------------------------------------------------------------------

  // Elements removed with everything inside them.
  var DROPPED = ["script", "style", "template", "iframe", "frame", "frameset", "object", "embed", "applet",
    "noscript", "noembed", "noframes", "input", "button", "select", "textarea", "option", "optgroup", "datalist",
    "svg", "math", "link", "meta", "base", "title", "head", "audio", "video", "source", "track", "canvas",
    "picture", "map", "area", "dialog", "portal", "param", "output", "progress", "meter"];
  // Elements kept (some under another name); every other element gives way to its content.
  var KEPT = {
    p: "p", div: "div", span: "span", br: "br", h1: "h1", h2: "h2", h3: "h3", h4: "p", h5: "p", h6: "p",
    b: "b", strong: "strong", i: "i", em: "em", u: "u", s: "s", del: "s", strike: "s", a: "a",
    ul: "ul", ol: "ol", li: "li", table: "table", thead: "thead", tbody: "tbody", tfoot: "tfoot", tr: "tr",
    td: "td", th: "th", blockquote: "blockquote", img: "img", font: "font", pre: "p", code: "span",
    sub: "span", sup: "span", mark: "span", small: "span", big: "span", center: "div"
  };
  var STYLES = ["color", "background-color", "background", "font-weight", "font-style", "text-decoration",
    "font-size", "font-family", "text-align", "margin-left", "margin-right", "margin-top", "margin-bottom",
    "line-height", "width", "height", "max-height", "vertical-align", "padding", "padding-top", "padding-right",
    "padding-bottom", "padding-left", "white-space"];
  var PICTURE = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+\/=\s]+$/;
  var LINK = /^(https?:|mailto:)/i;

  function cleanStyle(text) {
    var kept = [];
    String(text || "").split(";").forEach(function (part) {
      var colon = part.indexOf(":");
      if (colon < 0) return;
      var name = part.slice(0, colon).trim().toLowerCase();
      var value = part.slice(colon + 1).trim();
      if (STYLES.indexOf(name) < 0 || !value) return;
      // Nothing in a kept style may load or run anything.
      if (/url\s*\(|expression|javascript:|[\\<>@]/i.test(value)) return;
      kept.push(name + ":" + value);
    });
    return kept.join(";");
  }

  function cleanNode(node, into) {
    if (node.nodeType === Node.TEXT_NODE) {
      into.appendChild(document.createTextNode(node.nodeValue));
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    var tag = node.localName;
    if (node.namespaceURI !== "http://www.w3.org/1999/xhtml" || DROPPED.indexOf(tag) >= 0) return;
    var target = KEPT[tag];
    if (!target) {
      for (var c = node.firstChild; c; c = c.nextSibling) cleanNode(c, into);
      return;
    }
    var out = document.createElement(target);
    if (target === "img") {
      var src = String(node.getAttribute("src") || "");
      if (!PICTURE.test(src)) return; // pictures live inside the document, never outside it
      out.setAttribute("src", src);
      if (node.hasAttribute("alt")) out.setAttribute("alt", node.getAttribute("alt"));
      if (node.hasAttribute("data-align")) out.setAttribute("data-align", node.getAttribute("data-align"));
    }
    if (target === "a") {
      var href = String(node.getAttribute("href") || "").trim();
      if (LINK.test(href)) out.setAttribute("href", href);
    }
    if ((target === "td" || target === "th")) {
      ["colspan", "rowspan"].forEach(function (name) {
        var v = node.getAttribute(name);
        if (v && /^\d{1,3}$/.test(v)) out.setAttribute(name, v);
      });
    }
    if (target === "font" && node.hasAttribute("color")) out.setAttribute("color", node.getAttribute("color"));
    if (node.classList && node.classList.contains("break")) out.setAttribute("class", "break");
    var style = cleanStyle(node.getAttribute("style"));
    if (style) out.setAttribute("style", style);
    for (var child = node.firstChild; child; child = child.nextSibling) cleanNode(child, out);
    into.appendChild(out);
  }

  // Parsed in an inert template: nothing in it runs or loads while it is cleaned.
  function clean(html) {
    var template = document.createElement("template");
    template.innerHTML = String(html || "");
    var fragment = document.createDocumentFragment();
    for (var node = template.content.firstChild; node; node = node.nextSibling) cleanNode(node, fragment);
    return fragment;
  }

  function cleanHtml(html) {
    var holder = document.createElement("div");
    holder.appendChild(clean(html));
    return holder.innerHTML;
  }

  // ---- Plain text, pages and the document map ---------------------------------------------

  var LINE_AFTER = ["p", "div", "h1", "h2", "h3", "li", "tr", "table"];

  function plainOf(node) {
    if (node.nodeType === Node.TEXT_NODE) return node.nodeValue;
    if (node.nodeType !== Node.ELEMENT_NODE) return "";
    var tag = node.localName;
    if (tag === "br") return "\n";
    var text = "";
    for (var c = node.firstChild; c; c = c.nextSibling) text += plainOf(c);
    if (tag === "td" || tag === "th") return text + "\t";
    if (LINE_AFTER.indexOf(tag) >= 0) return text + "\n";
    return text;
  }

  function normalisePlain(text) {
    return text.replace(/\r\n/g, "\n").replace(/\r/g, "\n").replace(/\u00a0/g, " ").replace(/\s+$/, "");
  }

  function documentPlain(root) {
    var text = "";
    for (var c = root.firstChild; c; c = c.nextSibling) text += plainOf(c);
    return normalisePlain(text.replace(/\u200b/g, ""));
  }

  var editorElement, sheet, statusElement, titleElement, settingsForm;
  var loaded = {};
  var settings = {};
  var readOnly = true;
  var revision = 0;
  var changeTimer = null;

  function cleanedDocument() {
    var holder = document.createElement("div");
    holder.appendChild(clean(editorElement.innerHTML));
    return holder;
  }

  function currentMap() {
    var map = {};
    for (var key in loaded)
      if (Object.prototype.hasOwnProperty.call(loaded, key) && key !== "title" && key !== "readOnly") map[key] = loaded[key];
    var holder = cleanedDocument();
    map.html = holder.innerHTML;
    map.plain = documentPlain(holder);
    map.settings = settings;
    return map;
  }

  function pagesOf(holder) {
    var pages = [];
    var current = document.createElement("div");
    for (var node = holder.firstChild; node; node = node.nextSibling) {
      if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains("break")) {
        pages.push(current.innerHTML);
        current = document.createElement("div");
        continue;
      }
      current.appendChild(node.cloneNode(true));
    }
    pages.push(current.innerHTML);
    return pages;
  }

  // ---- Showing the page settings ---------------------------------------------------------

  function number(value, fallback) {
    var n = typeof value === "number" ? value : parseFloat(value);
    return isFinite(n) ? n : fallback;
  }

  function applySettings() {
    var letter = settings.size === "Letter";
    var landscape = settings.orientation === "Landscape";
    var w = letter ? 215.9 : 210, h = letter ? 279.4 : 297;
    if (landscape) { var t = w; w = h; h = t; }
    sheet.style.width = w + "mm";
    sheet.style.minHeight = h + "mm";
    sheet.style.padding = number(settings.top, 25) + "mm " + number(settings.right, 25) + "mm " +
      number(settings.bottom, 25) + "mm " + number(settings.left, 25) + "mm";
    editorElement.style.fontFamily = (settings.font ? '"' + String(settings.font).replace(/["\\]/g, "") + '", ' : "") +
      "Aptos, Calibri, 'DejaVu Sans', sans-serif";
    editorElement.style.fontSize = number(settings.fontSize, 11) + "pt";
    var columns = Math.max(1, Math.floor(number(settings.columns, 1)));
    editorElement.style.columnCount = columns > 1 ? String(columns) : "";
    editorElement.style.columnGap = "10mm";
    var header = document.getElementById("page-header");
    header.textContent = settings.header ? String(settings.header) : "";
    header.classList.toggle("ruled", String(settings.header || "").trim() !== "");
    document.getElementById("page-footer").textContent =
      (settings.footer ? String(settings.footer) : "") + (settings.pageNumbers === false ? "" : "   1");
  }

  function fillSettingsForm() {
    var f = settingsForm.elements;
    f.size.value = settings.size === "Letter" ? "Letter" : "A4";
    f.orientation.value = settings.orientation === "Landscape" ? "Landscape" : "Portrait";
    ["top", "right", "bottom", "left"].forEach(function (k) { f[k].value = number(settings[k], 25); });
    f.columns.value = Math.max(1, Math.floor(number(settings.columns, 1)));
    f.font.value = settings.font ? String(settings.font) : "Aptos";
    f.fontSize.value = number(settings.fontSize, 11);
    f.header.value = settings.header ? String(settings.header) : "";
    f.footer.value = settings.footer ? String(settings.footer) : "";
    f.pageNumbers.checked = settings.pageNumbers !== false;
  }

  function readSettingsForm() {
    var f = settingsForm.elements;
    var next = {};
    for (var key in settings) if (Object.prototype.hasOwnProperty.call(settings, key)) next[key] = settings[key];
    next.size = f.size.value;
    next.orientation = f.orientation.value;
    ["top", "right", "bottom", "left"].forEach(function (k) { next[k] = Math.min(100, Math.max(0, number(f[k].value, 25))); });
    next.columns = Math.min(3, Math.max(1, Math.floor(number(f.columns.value, 1))));
    next.font = f.font.value.trim() || "Aptos";
    next.fontSize = Math.min(72, Math.max(6, number(f.fontSize.value, 11)));
    next.header = f.header.value;
    next.footer = f.footer.value;
    next.pageNumbers = f.pageNumbers.checked;
    settings = next;
    applySettings();
    scheduleChange();
  }

  // ---- Saving ----------------------------------------------------------------------------

  function setStatus(text, error) {
    statusElement.textContent = text;
    statusElement.classList.toggle("error", !!error);
  }

  function sendChange() {
    if (changeTimer) { clearTimeout(changeTimer); changeTimer = null; }
    if (readOnly) return;
    revision += 1;
    setStatus("Saving\u2026", false);
    post("change", { data: currentMap(), revision: revision });
  }

  function scheduleChange() {
    if (readOnly) return;
    setStatus("Unsaved changes", false);
    if (changeTimer) clearTimeout(changeTimer);
    changeTimer = setTimeout(sendChange, 600);
  }

  // ---- Editing ---------------------------------------------------------------------------

  var savedRange = null;

  function rememberSelection() {
    var selection = window.getSelection();
    if (selection.rangeCount && editorElement.contains(selection.anchorNode)) savedRange = selection.getRangeAt(0).cloneRange();
  }

  // The keyboard back in the document: the caret stays where it is when it is in the
  // document, else it returns to where it last was there.
  function restoreSelection() {
    var selection = window.getSelection();
    var inDocument = selection.rangeCount && editorElement.contains(selection.anchorNode);
    editorElement.focus({ preventScroll: true });
    if (inDocument) {
      rememberSelection();
      return;
    }
    if (!savedRange) return;
    selection.removeAllRanges();
    selection.addRange(savedRange);
  }

  function command(name, value) {
    if (readOnly) return;
    restoreSelection();
    document.execCommand(name, false, value === undefined ? null : value);
    rememberSelection();
    scheduleChange();
  }

  function insertHtml(html) {
    command("insertHTML", html);
  }

  // Puts the caret in the document: at the point given (a click beside the text lands on the
  // nearest line), else where it was, else at the end.
  function focusDocument(x, y) {
    if (readOnly) return;
    editorElement.focus({ preventScroll: true });
    var selection = window.getSelection();
    var range = null;
    if (x !== undefined && document.caretRangeFromPoint) {
      var hit = document.caretRangeFromPoint(x, y);
      if (hit && editorElement.contains(hit.startContainer)) range = hit;
    }
    if (!range && selection.rangeCount && editorElement.contains(selection.anchorNode)) return;
    if (!range && savedRange) range = savedRange;
    if (!range) {
      range = document.createRange();
      range.selectNodeContents(editorElement);
      range.collapse(false);
    }
    selection.removeAllRanges();
    selection.addRange(range);
    rememberSelection();
  }

  function selectDocument() {
    editorElement.focus({ preventScroll: true });
    var range = document.createRange();
    range.selectNodeContents(editorElement);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    rememberSelection();
  }

  function caretElement() {
    var selection = window.getSelection();
    if (!selection.rangeCount) return null;
    var node = selection.anchorNode;
    var element = node && node.nodeType === Node.ELEMENT_NODE ? node : node && node.parentElement;
    return element && editorElement.contains(element) ? element : null;
  }

  function putCaretIn(cell, selectText) {
    var range = document.createRange();
    range.selectNodeContents(cell);
    if (!selectText || !cell.textContent) range.collapse(true);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    rememberSelection();
  }

  // A row like the table's last one, its cells empty.
  function appendRow(table) {
    var rows = table.querySelectorAll("tr");
    var last = rows[rows.length - 1];
    var row = document.createElement("tr");
    for (var c = last.firstElementChild; c; c = c.nextElementSibling) {
      if (c.localName !== "td" && c.localName !== "th") continue;
      var cell = document.createElement("td");
      if (c.hasAttribute("colspan")) cell.setAttribute("colspan", c.getAttribute("colspan"));
      cell.appendChild(document.createElement("br"));
      row.appendChild(cell);
    }
    last.parentNode.insertBefore(row, last.nextSibling);
    return row;
  }

  // Tab and Shift+Tab in a table go to the next or previous cell, its text selected; Tab in
  // the last cell adds a row, and Shift+Tab in the first keeps the caret there. Elsewhere Tab
  // types a tab (the exported document has one list level, so it nests nothing) and Shift+Tab
  // does nothing. Either way the keyboard never leaves the page for the toolbar.
  function handleTab(event) {
    event.preventDefault();
    if (readOnly) return;
    var element = caretElement();
    if (!element) return;
    var cell = element.closest("td, th");
    if (cell && editorElement.contains(cell)) {
      var table = cell.closest("table");
      var cells = Array.prototype.slice.call(table.querySelectorAll("td, th")).filter(function (c) {
        return c.closest("table") === table;
      });
      var at = cells.indexOf(cell);
      if (event.shiftKey) {
        if (at > 0) putCaretIn(cells[at - 1], true);
        return;
      }
      if (at + 1 < cells.length) {
        putCaretIn(cells[at + 1], true);
        return;
      }
      putCaretIn(appendRow(table).firstElementChild, false);
      scheduleChange();
      return;
    }
    if (event.shiftKey) return;
    document.execCommand("insertText", false, "\t");
    rememberSelection();
    scheduleChange();
  }

  function markBreaks() {
    editorElement.querySelectorAll(".break").forEach(function (el) { el.setAttribute("contenteditable", "false"); });
  }

  function setReadOnly(value) {
    readOnly = !!value;
    editorElement.contentEditable = readOnly ? "false" : "true";
    document.body.classList.toggle("read-only", readOnly);
    document.querySelectorAll("#tools button, #tools select, #settings input, #settings select, #settings-toggle")
      .forEach(function (el) { el.disabled = readOnly; });
    if (readOnly) settingsForm.hidden = true;
  }

  function handlePaste(event) {
    event.preventDefault();
    if (readOnly) return;
    var data = event.clipboardData || (event.dataTransfer || null);
    if (!data) return;
    var html = data.getData("text/html");
    if (html) insertHtml(cleanHtml(html));
    else command("insertText", data.getData("text/plain"));
  }

  // ---- The host's side of the bridge -----------------------------------------------------

  var noticeTimer = null;
  window.notice = function (text) {
    var el = document.getElementById("notice");
    el.textContent = String(text);
    el.hidden = false;
    if (noticeTimer) clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { el.hidden = true; }, 5000);
  };

  window.editor = {
    load: function (map) {
      if (!map || typeof map !== "object") throw new Error("The document could not be read.");
      loaded = map;
      settings = map.settings && typeof map.settings === "object" && !Array.isArray(map.settings) ? map.settings : {};
      titleElement.textContent = map.title ? String(map.title) : "Document";
      document.title = titleElement.textContent;
      editorElement.replaceChildren(clean(map.html));
      if (!editorElement.firstChild) editorElement.innerHTML = "<p><br></p>";
      markBreaks();
      applySettings();
      fillSettingsForm();
      setReadOnly(map.readOnly === true);
      setStatus(readOnly ? "Read only" : "", false);
      // Typing goes to the document at once, from its first line.
      savedRange = document.createRange();
      savedRange.setStart(editorElement, 0);
      savedRange.collapse(true);
      window.getSelection().removeAllRanges();
      focusDocument();
    },
    saved: function (error, savedRevision) {
      if (error) { setStatus(String(error), true); return; }
      if (savedRevision === null || savedRevision >= revision) setStatus("All changes saved", false);
    },
    image: function (uri) {
      if (readOnly || !PICTURE.test(String(uri))) return;
      command("insertImage", String(uri));
    }
  };

  document.addEventListener("DOMContentLoaded", function () {
    editorElement = document.getElementById("document");
    sheet = document.getElementById("sheet");
    statusElement = document.getElementById("status");
    titleElement = document.getElementById("title");
    settingsForm = document.getElementById("settings");
    setReadOnly(true);

    editorElement.addEventListener("input", function () { if (!readOnly) { markBreaks(); scheduleChange(); } });
    editorElement.addEventListener("paste", handlePaste);
    editorElement.addEventListener("drop", handlePaste);
    editorElement.addEventListener("dragover", function (event) { if (readOnly) event.preventDefault(); });
    editorElement.addEventListener("keyup", rememberSelection);
    document.addEventListener("selectionchange", rememberSelection);
    editorElement.addEventListener("mouseup", rememberSelection);
    // A press anywhere on the page around the text (the margins, below the last line) puts
    // the caret in the document instead of nowhere.
    document.getElementById("desk").addEventListener("mousedown", function (event) {
      if (readOnly || event.button !== 0 || editorElement.contains(event.target)) return;
      event.preventDefault();
      focusDocument(event.clientX, event.clientY);
    });
    editorElement.addEventListener("keydown", function (event) {
      if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) handleTab(event);
    });
    // Links are edited here, never followed.
    editorElement.addEventListener("click", function (event) {
      if (event.target.closest && event.target.closest("a")) event.preventDefault();
    });

    document.getElementById("close").addEventListener("click", function () {
      if (changeTimer) { clearTimeout(changeTimer); changeTimer = null; }
      setStatus("Saving\u2026", false);
      post("close", { data: currentMap() });
    });
    document.getElementById("export").addEventListener("click", function () {
      post("export", { data: currentMap(), pages: pagesOf(cleanedDocument()) });
    });
    document.getElementById("settings-toggle").addEventListener("click", function () {
      settingsForm.hidden = !settingsForm.hidden;
      this.setAttribute("aria-expanded", String(!settingsForm.hidden));
    });
    settingsForm.addEventListener("change", readSettingsForm);
    settingsForm.addEventListener("submit", function (event) { event.preventDefault(); });

    // A press on a button of the bar or the toolbar leaves the keyboard in the document, so
    // the next key typed goes to the text and never presses that button again.
    document.querySelectorAll(".bar button, #tools button").forEach(function (button) {
      button.addEventListener("mousedown", function (event) { event.preventDefault(); });
    });
    document.querySelectorAll("[data-command]").forEach(function (button) {
      button.addEventListener("click", function () { command(button.getAttribute("data-command")); });
    });
    document.getElementById("block").addEventListener("change", function () {
      command("formatBlock", "<" + this.value + ">");
      this.value = "p";
    });
    document.getElementById("picture").addEventListener("click", function () {
      restoreSelection();
      post("image");
    });
    document.getElementById("table").addEventListener("click", function () {
      if (readOnly) return;
      var before = Array.prototype.slice.call(editorElement.querySelectorAll("table"));
      var row = "<tr><td><br></td><td><br></td><td><br></td></tr>";
      insertHtml("<table style=\"width:100%\"><tbody>" + row + row + row + "</tbody></table><p><br></p>");
      // Typing goes on in the new table's first cell.
      var added = Array.prototype.filter.call(editorElement.querySelectorAll("table"), function (table) {
        return before.indexOf(table) < 0;
      });
      var first = added.length ? added[0].querySelector("td, th") : null;
      if (first) putCaretIn(first, false);
    });
    document.getElementById("page-break").addEventListener("click", function () {
      insertHtml("<div class=\"break\" contenteditable=\"false\"><br></div><p><br></p>");
    });
    var linkEntry = document.getElementById("link-entry");
    var linkAddress = document.getElementById("link-address");
    document.getElementById("link").addEventListener("click", function () {
      rememberSelection();
      linkEntry.hidden = !linkEntry.hidden;
      if (!linkEntry.hidden) linkAddress.focus();
    });
    function applyLink() {
      var href = linkAddress.value.trim();
      linkEntry.hidden = true;
      if (!href) return;
      if (!LINK.test(href)) href = "https://" + href;
      command("createLink", href);
      linkAddress.value = "";
    }
    document.getElementById("link-apply").addEventListener("click", applyLink);
    linkAddress.addEventListener("keydown", function (event) { if (event.key === "Enter") { event.preventDefault(); applyLink(); } });

    document.addEventListener("keydown", function (event) {
      // Select all takes the document only, never the toolbar and the page around it; in a
      // field of the toolbar or the page settings it stays that field's own.
      if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === "a" || event.key === "A")) {
        var field = event.target && event.target.closest ? event.target.closest("input, select, textarea") : null;
        if (!field) {
          event.preventDefault();
          selectDocument();
        }
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        if (!linkEntry.hidden) { linkEntry.hidden = true; restoreSelection(); return; }
        document.querySelector("#close").click();
      }
    });

    connect();
  });
})();
