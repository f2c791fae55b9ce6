// Makes the server-rendered forms live; every page also works without it.
"use strict";

(function () {
  var pending = null;  // the table view's request in flight
  // The field whose changes made the last history entry: further changes
  // while it keeps the focus replace that entry instead of adding one.
  var entryField = null;
  // The table view: a changed filter, sort or chart axis reloads the
  // results in place; the address keeps the whole state, so Back works.
  function liveFilters() {
    var form = document.querySelector("form.filters");
    if (!form || !window.fetch || !window.DOMParser) return;

    function urlOf(f) {
      var params = new URLSearchParams();
      // Every column ticked is the default: the address leaves it out.
      var boxes = f.querySelectorAll("input[name=col]");
      var allColumns = Array.prototype.every.call(boxes, function (b) { return b.checked; });
      new FormData(f).forEach(function (value, name) {
        if (allColumns && (name === "col" || name === "cols")) return;
        if (value !== "") params.append(name, value);
      });
      return f.getAttribute("action") + "?" + params.toString();
    }

    function load(url, push, from) {
      if (pending) pending.abort();
      pending = new AbortController();
      // What a field held when asked: typing on while the answer comes is kept.
      var asked = document.activeElement;
      var askedValue = asked && asked.tagName === "INPUT" ? asked.value : null;
      document.body.setAttribute("aria-busy", "true");
      return fetch(url, { signal: pending.signal, headers: { "Accept": "text/html" } })
        .then(function (r) { return r.text(); })
        .then(function (text) {
          var doc = new DOMParser().parseFromString(text, "text/html");
          var fresh = doc.getElementById("main");
          if (!fresh) { window.location.href = url; return; }
          // Focus stays where it is now (Tab may have moved it since the
          // request), with what is being typed there and the caret.
          var active = document.activeElement;
          var id = active && active !== document.body ? active.id : "";
          var typing = active && active.tagName === "INPUT" && active.type === "text";
          var typedOn = typing && active === asked && active.value !== askedValue;
          var value = typing ? active.value : null;
          var caret = typing ? [active.selectionStart, active.selectionEnd] : null;
          var panel = document.getElementById("filter-panel");
          var panelOpen = panel ? panel.open : null;
          document.getElementById("main").replaceWith(fresh);
          document.title = doc.title;
          var freshPanel = document.getElementById("filter-panel");
          if (freshPanel && panelOpen !== null) freshPanel.open = panelOpen;
          if (push && url !== location.pathname + location.search) {
            if (from && from === entryField) history.replaceState({ live: true }, "", url);
            else history.pushState({ live: true }, "", url);
            entryField = from || null;
          }
          var again = id && document.getElementById(id);
          if (again) {
            if (typedOn && again.tagName === "INPUT") again.value = value;
            again.focus({ preventScroll: true });
            if (caret && again.setSelectionRange) again.setSelectionRange(caret[0], caret[1]);
          }
          liveFilters();
          compareBasket();
          compareCount();
          absoluteApi();
          pointList();
          chartBox();
        })
        .catch(function (e) { if (e.name !== "AbortError") window.location.href = url; })
        .finally(function () { document.body.removeAttribute("aria-busy"); });
    }

    form.addEventListener("submit", function (e) {
      e.preventDefault();
      clearTimeout(window.liveFiltersTimer);
      window.liveFiltersTimer = null;
      load(urlOf(form), true);
    });
    if (!window.liveFiltersBound) {
      window.liveFiltersBound = true;
      // Fields outside the form (the chart's axes) belong to it through
      // their form attribute, so changes are caught at the document. A
      // change is applied after a short pause, so that arrow keys walking a
      // pick list or a field left with Tab load the page once, and focus
      // stays where the user moved it.
      document.addEventListener("change", function (e) {
        var f = document.querySelector("form.filters");
        if (!f || e.target.form !== f) return;
        var from = e.target.id;
        clearTimeout(window.liveFiltersTimer);
        window.liveFiltersTimer = setTimeout(function () {
          window.liveFiltersTimer = null;
          var now = document.querySelector("form.filters");
          if (now) load(urlOf(now), true, from);
        }, e.target.tagName === "SELECT" ? 700 : 400);
      });
      // A chip or "Clear all" loads in place too; focus goes to the
      // filters' count, as the chip it was on is gone.
      document.addEventListener("click", function (e) {
        var link = e.target.closest && e.target.closest("ul.chips a");
        if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
        e.preventDefault();
        clearTimeout(window.liveFiltersTimer);
        window.liveFiltersTimer = null;
        load(link.getAttribute("href"), true).then(function () {
          var count = document.getElementById("device-count");
          if (count) { count.setAttribute("tabindex", "-1"); count.focus({ preventScroll: true }); }
        });
      });
      document.addEventListener("focusin", function (e) {
        if (e.target.id !== entryField) entryField = null;
      });
      window.addEventListener("popstate", function () { load(window.location.href, false); });
    }
  }

  // On a narrow screen the filters fold away, so that the first rows are on
  // the first screen; a field with an error keeps them open.
  function foldFilters() {
    var panel = document.getElementById("filter-panel");
    if (!panel || !window.matchMedia || !window.matchMedia("(max-width: 40em)").matches) return;
    if (!panel.querySelector("[aria-invalid=true]")) panel.open = false;
  }

  // Compare takes 2 to 6 devices: the button says how many are ticked.
  function compareCount() {
    var form = document.querySelector("form.compare");
    if (!form) return;
    var button = form.querySelector("button[type=submit]");
    var status = document.getElementById("compare-status");
    function update() {
      var n = Array.prototype.filter.call(form.elements, function (e) {
        return e.name === "d" && e.checked;
      }).length;
      button.disabled = n < 2 || n > 6;
      if (status) status.textContent = n + " ticked (2 to 6 can be compared)";
    }
    Array.prototype.forEach.call(form.elements, function (e) {
      if (e.name === "d") e.addEventListener("change", update);
    });
    update();
  }

  // The compare basket is kept in this browser as well as in the address,
  // so that ticks survive paging, filtering and other tables without a
  // press of "Keep ticked"; unticking a device drops it from both.
  var BASKET = "orvelt-compare-basket";
  function readBasket() {
    try { return JSON.parse(window.localStorage.getItem(BASKET)) || []; } catch (e) { return []; }
  }
  function writeBasket(list) {
    try { window.localStorage.setItem(BASKET, JSON.stringify(list)); } catch (e) {}
  }
  function withoutDevice(href, id) {
    var url = new URL(href, window.location.href);
    var kept = new URLSearchParams();
    url.searchParams.forEach(function (value, name) {
      if (!(name === "d" && value === id)) kept.append(name, value);
    });
    return url.pathname + (kept.toString() ? "?" + kept.toString() : "");
  }
  function compareBasket() {
    var form = document.querySelector("form.compare");
    var holder = document.getElementById("basket");
    if (!form || !holder) return;
    try { if (!window.localStorage) return; } catch (e) { return; }
    var keep = document.getElementById("keep-ticked");
    if (keep) keep.hidden = true;
    function boxes() {
      return Array.prototype.filter.call(form.elements, function (e) { return e.name === "d"; });
    }
    var saved = readBasket();
    function has(id) { return saved.some(function (s) { return s.id === id; }); }
    boxes().forEach(function (b) {
      if (b.checked && !has(b.value)) {
        saved.push({ id: b.value, part: b.dataset.part || b.parentNode.textContent.trim() });
      }
    });
    saved.forEach(function (s) {
      var box = boxes().filter(function (b) { return b.value === s.id; })[0];
      if (box) { box.checked = true; return; }
      if (!holder.firstChild) {
        var words = document.createElement("span");
        words.className = "muted";
        words.textContent = "Also ticked:";
        holder.appendChild(words);
        holder.appendChild(document.createTextNode(" "));
      }
      var label = document.createElement("label");
      var input = document.createElement("input");
      input.type = "checkbox";
      input.name = "d";
      input.value = s.id;
      input.id = "basket-" + s.id;
      input.checked = true;
      label.setAttribute("for", input.id);
      label.appendChild(input);
      label.appendChild(document.createTextNode(" " + s.part));
      holder.appendChild(label);
      holder.appendChild(document.createTextNode(" "));
    });
    writeBasket(saved);
    // Gone from the links, the filters and the address too.
    function forget(id) {
      Array.prototype.forEach.call(document.querySelectorAll("a[href^='/table?']"), function (a) {
        a.setAttribute("href", withoutDevice(a.getAttribute("href"), id));
      });
      Array.prototype.forEach.call(document.querySelectorAll("form.filters input[type=hidden][name=d]"), function (h) {
        if (h.value === id) h.remove();
      });
      history.replaceState(history.state, "", withoutDevice(window.location.href, id));
    }
    var untick = document.getElementById("untick-all");
    function showUntick() { if (untick) untick.hidden = readBasket().length === 0; }
    boxes().forEach(function (b) {
      if (b.dataset.basketBound) return;
      b.dataset.basketBound = "1";
      b.addEventListener("change", function () {
        saved = readBasket().filter(function (s) { return s.id !== b.value; });
        if (b.checked) saved.push({ id: b.value, part: b.dataset.part || b.parentNode.textContent.trim() });
        writeBasket(saved);
        showUntick();
        if (!b.checked) forget(b.value);
      });
    });
    if (untick && !untick.dataset.basketBound) {
      untick.dataset.basketBound = "1";
      untick.addEventListener("click", function () {
        boxes().forEach(function (b) {
          if (!b.checked) return;
          b.checked = false;
          forget(b.value);
          b.dispatchEvent(new Event("change"));
        });
        writeBasket([]);
        holder.textContent = "";
        showUntick();
        // The button hides: focus goes to the count it changed.
        var status = document.getElementById("compare-status");
        if (status) { status.setAttribute("tabindex", "-1"); status.focus(); }
      });
    }
    showUntick();
  }

  // The search box suggests numbers as they are typed: a combobox with a
  // listbox popup (arrow keys move through it, Enter takes the number
  // marked, Escape closes it); focus stays in the box throughout.
  function suggestions() {
    var box = document.getElementById("q");
    var list = document.getElementById("q-suggestions");
    if (!box || !list || !window.fetch) return;
    var items = [], active = -1, timer = null, asking = null;
    function close() {
      list.hidden = true;
      box.setAttribute("aria-expanded", "false");
      box.removeAttribute("aria-activedescendant");
      active = -1;
    }
    function mark(i) {
      active = i;
      Array.prototype.forEach.call(list.children, function (li, j) {
        li.setAttribute("aria-selected", j === i ? "true" : "false");
      });
      if (i < 0) { box.removeAttribute("aria-activedescendant"); return; }
      box.setAttribute("aria-activedescendant", list.children[i].id);
      list.children[i].scrollIntoView({ block: "nearest" });
    }
    function choose(i) {
      box.value = items[i].number;
      close();
      if (box.form.requestSubmit) box.form.requestSubmit(); else box.form.submit();
    }
    function show(found) {
      items = found;
      list.textContent = "";
      found.forEach(function (s, i) {
        var li = document.createElement("li");
        li.id = "q-option-" + i;
        li.setAttribute("role", "option");
        li.setAttribute("aria-selected", "false");
        li.appendChild(document.createTextNode(s.number + " "));
        var what = document.createElement("span");
        what.className = "what";
        what.textContent = (s.kind === "competitor" ? "competitor's number, " : "") + s.table_name;
        li.appendChild(what);
        // Taken on press, before the box loses focus.
        li.addEventListener("mousedown", function (e) { e.preventDefault(); choose(i); });
        list.appendChild(li);
      });
      if (!found.length) { close(); return; }
      list.hidden = false;
      box.setAttribute("aria-expanded", "true");
      mark(-1);
    }
    box.addEventListener("input", function () {
      clearTimeout(timer);
      var q = box.value.trim();
      if (!q) { close(); return; }
      timer = setTimeout(function () {
        if (asking) asking.abort();
        asking = new AbortController();
        fetch("/api/v1/suggest?q=" + encodeURIComponent(q), { signal: asking.signal })
          .then(function (r) { return r.ok ? r.json() : { suggestions: [] }; })
          .then(function (answer) { if (box.value.trim() === q) show(answer.suggestions); })
          .catch(function () {});
      }, 120);
    });
    box.addEventListener("keydown", function (e) {
      var n = list.children.length;
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        if (!n) return;
        e.preventDefault();
        if (list.hidden) { list.hidden = false; box.setAttribute("aria-expanded", "true"); }
        if (e.key === "ArrowDown") mark(active + 1 >= n ? 0 : active + 1);
        else mark(active <= 0 ? n - 1 : active - 1);
      } else if (e.key === "Enter" && !list.hidden && active >= 0) {
        e.preventDefault();
        choose(active);
      } else if (e.key === "Escape" && !list.hidden) {
        e.preventDefault();
        close();
      }
    });
    box.addEventListener("blur", close);
  }

  // The chart's list of points: one tab stop; arrow keys, Page keys, Home
  // and End move through it, Enter opens the device; the point marked is
  // drawn marked. Only a few options around the marked one exist at a time,
  // each with its place among all the points, named from the plot's titles.
  function pointList() {
    var list = document.getElementById("points");
    var svg = document.querySelector("figure.chart svg");
    if (!list || !svg || list.dataset.live) return;
    list.dataset.live = "1";
    var links = svg.querySelectorAll("a");
    var n = links.length, shown = 9, active = 0;
    if (!n) return;
    function name(i) {
      var title = links[i].querySelector("title");
      return title ? title.textContent : "";
    }
    function open(i) { window.location.href = links[i].getAttribute("href"); }
    function draw() {
      var first = Math.max(0, Math.min(n - shown, active - Math.floor(shown / 2)));
      list.textContent = "";
      for (var i = first; i < Math.min(n, first + shown); ++i) {
        var option = document.createElement("li");
        option.id = "point-" + i;
        option.setAttribute("role", "option");
        option.setAttribute("aria-setsize", n);
        option.setAttribute("aria-posinset", i + 1);
        option.setAttribute("aria-selected", i === active ? "true" : "false");
        option.dataset.i = i;
        option.textContent = name(i);
        list.appendChild(option);
      }
      list.setAttribute("aria-activedescendant", "point-" + active);
    }
    function mark(i) {
      links[active].classList.remove("marked");
      active = Math.max(0, Math.min(n - 1, i));
      links[active].classList.add("marked");
      draw();
    }
    draw();
    list.hidden = false;
    list.addEventListener("focus", function () { links[active].classList.add("marked"); });
    list.addEventListener("blur", function () { links[active].classList.remove("marked"); });
    list.addEventListener("keydown", function (e) {
      var step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1, PageDown: shown, PageUp: -shown }[e.key];
      if (step) mark(active + step);
      else if (e.key === "Home") mark(0);
      else if (e.key === "End") mark(n - 1);
      else if (e.key === "Enter") open(active);
      else return;
      e.preventDefault();
    });
    list.addEventListener("click", function (e) {
      var option = e.target.closest && e.target.closest("[role=option]");
      if (option) open(Number(option.dataset.i));
    });
    list.addEventListener("wheel", function (e) {
      if (!e.deltaY) return;
      e.preventDefault();
      mark(active + (e.deltaY > 0 ? 1 : -1));
    }, { passive: false });
  }

  // A box dragged across the chart (mouse, pen or finger) fills the minimum
  // and maximum fields of both axes' columns and applies them, as if typed.
  function chartBox() {
    var svg = document.querySelector("figure.chart svg[data-plot]");
    var form = document.querySelector("form.filters");
    if (!svg || !form || svg.dataset.live) return;
    if (!svg.dataset.xMin && !svg.dataset.yMin) return;
    svg.dataset.live = "1";
    var plot = svg.dataset.plot.split(" ").map(Number);
    function axis(name) {
      var d = svg.dataset[name].split(" ");
      return { low: Number(d[0]), high: Number(d[1]), log: d[2] === "log",
               min: svg.dataset[name + "Min"], max: svg.dataset[name + "Max"] };
    }
    var ax = axis("x"), ay = axis("y");
    // A share of the plot's width or height (0 to 1) as the axis's value.
    function value(a, share) {
      share = Math.max(0, Math.min(1, share));
      if (a.log) return Math.pow(10, Math.log10(a.low) + share * (Math.log10(a.high) - Math.log10(a.low)));
      return a.low + share * (a.high - a.low);
    }
    // Three figures, rounded outwards so that the points inside stay in.
    function figures(v, up) {
      if (v === 0 || !isFinite(v)) return "0";
      var unit = Math.pow(10, Math.floor(Math.log10(Math.abs(v))) - 2);
      var r = (up ? Math.ceil(v / unit - 1e-9) : Math.floor(v / unit + 1e-9)) * unit;
      return String(parseFloat(r.toPrecision(4)));
    }
    function at(e) {
      var p = svg.createSVGPoint();
      p.x = e.clientX;
      p.y = e.clientY;
      return p.matrixTransform(svg.getScreenCTM().inverse());
    }
    var start = null, box = null, dragged = false;
    svg.addEventListener("pointerdown", function (e) {
      if (e.button !== 0) return;
      e.preventDefault();  // no text selection or link drag under the box
      start = at(e);
      dragged = false;
      svg.setPointerCapture(e.pointerId);
    });
    svg.addEventListener("pointermove", function (e) {
      if (!start) return;
      var p = at(e);
      if (!dragged && Math.abs(p.x - start.x) < 4 && Math.abs(p.y - start.y) < 4) return;
      dragged = true;
      if (!box) {
        box = document.createElementNS("http://www.w3.org/2000/svg", "rect");
        box.setAttribute("class", "box");
        svg.appendChild(box);
      }
      box.setAttribute("x", Math.min(p.x, start.x));
      box.setAttribute("y", Math.min(p.y, start.y));
      box.setAttribute("width", Math.abs(p.x - start.x));
      box.setAttribute("height", Math.abs(p.y - start.y));
    });
    function end(e, apply) {
      if (!start) return;
      var p = at(e), from = start;
      start = null;
      if (box) { box.remove(); box = null; }
      if (!apply || !dragged) return;
      var x0 = (Math.min(p.x, from.x) - plot[0]) / plot[2], x1 = (Math.max(p.x, from.x) - plot[0]) / plot[2];
      var y0 = 1 - (Math.max(p.y, from.y) - plot[1]) / plot[3], y1 = 1 - (Math.min(p.y, from.y) - plot[1]) / plot[3];
      [[ax, x0, x1], [ay, y0, y1]].forEach(function (a) {
        var low = document.getElementById(a[0].min), high = document.getElementById(a[0].max);
        if (low) low.value = figures(value(a[0], a[1]), false);
        if (high) high.value = figures(value(a[0], a[2]), true);
      });
      if (form.requestSubmit) form.requestSubmit(); else form.submit();
    }
    svg.addEventListener("pointerup", function (e) { end(e, true); });
    svg.addEventListener("pointercancel", function (e) { end(e, false); });
    // The click that ends a drag opens no device.
    svg.addEventListener("click", function (e) {
      if (dragged) { e.preventDefault(); dragged = false; }
    }, true);
  }

  // The print view's button.
  document.addEventListener("click", function (e) {
    if (e.target && e.target.id === "print") window.print();
  });

  // An API path shown whole, with this server's address.
  function absoluteApi() {
    var api = document.getElementById("as-api");
    if (api && api.dataset.path) api.textContent = window.location.origin + api.dataset.path;
  }

  // "Copy as ...": the shown text to the clipboard, said in the status line.
  document.addEventListener("click", function (e) {
    var button = e.target.closest && e.target.closest("button[data-copy]");
    if (!button) return;
    var code = document.getElementById(button.getAttribute("data-copy"));
    var status = document.getElementById("copy-status");
    if (!code) return;
    var text = code.textContent;
    function said(words) { if (status) status.textContent = words; }
    function fallback() {
      var range = document.createRange();
      range.selectNodeContents(code);
      var selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      said(document.execCommand && document.execCommand("copy") ? "Copied." : "Selected: press Ctrl+C to copy.");
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(function () { said("Copied."); }, fallback);
    } else {
      fallback();
    }
  });

  document.addEventListener("DOMContentLoaded", function () {
    foldFilters();
    liveFilters();
    compareBasket();
    compareCount();
    absoluteApi();
    suggestions();
    pointList();
    chartBox();
  });
})();
