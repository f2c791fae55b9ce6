// Makes the server-rendered forms live; every page also works without it.
"use strict";

(function () {
  // The table view: a changed filter, sort or chart axis reloads the
  // results in place; the address keeps the whole state, so Back works.
  function liveFilters() {
    var form = document.querySelector("form.filters");
    if (!form || !window.fetch || !window.DOMParser) return;
    var pending = null;

    function urlOf(f) {
      var params = new URLSearchParams();
      new FormData(f).forEach(function (value, name) {
        if (value !== "") params.append(name, value);
      });
      return f.getAttribute("action") + "?" + params.toString();
    }

    function load(url, push) {
      if (pending) pending.abort();
      pending = new AbortController();
      var focused = document.activeElement && document.activeElement.id;
      document.body.setAttribute("aria-busy", "true");
      return fetch(url, { signal: pending.signal, headers: { "Accept": "text/html" } })
        .then(function (r) { return r.text(); })
        .then(function (text) {
          var doc = new DOMParser().parseFromString(text, "text/html");
          var fresh = doc.getElementById("main");
          if (!fresh) { window.location.href = url; return; }
          document.getElementById("main").replaceWith(fresh);
          document.title = doc.title;
          // Enter in a field both changes and submits it: one entry only.
          if (push && url !== location.pathname + location.search) history.pushState({ live: true }, "", url);
          if (focused && document.getElementById(focused)) document.getElementById(focused).focus();
          liveFilters();
          compareCount();
        })
        .catch(function (e) { if (e.name !== "AbortError") window.location.href = url; })
        .finally(function () { document.body.removeAttribute("aria-busy"); });
    }

    form.addEventListener("submit", function (e) { e.preventDefault(); load(urlOf(form), true); });
    if (!window.liveFiltersBound) {
      window.liveFiltersBound = true;
      // Fields outside the form (the chart's axes) belong to it through
      // their form attribute, so changes are caught at the document.
      document.addEventListener("change", function (e) {
        var f = document.querySelector("form.filters");
        if (f && e.target.form === f) load(urlOf(f), true);
      });
      window.addEventListener("popstate", function () { load(window.location.href, false); });
    }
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

  document.addEventListener("DOMContentLoaded", function () {
    liveFilters();
    compareCount();
  });
})();
