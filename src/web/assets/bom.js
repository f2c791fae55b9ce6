// The bill of materials page: a file too large for the form is refused
// beside its field before it is sent, and a suggestion taken is shown on its
// line at once. The page works without it.
"use strict";

(function () {
  function checkFileSize() {
    var field = document.getElementById("file");
    var problem = document.getElementById("file-problem");
    if (!field || !problem || !field.form) return;
    var limit = Number(field.getAttribute("data-max-bytes"));
    function tooLarge() {
      var f = field.files && field.files[0];
      // The form's other fields and its framing come on top of the file.
      return f && limit > 0 && f.size > limit - 16384 ? f : null;
    }
    function say() {
      var f = tooLarge();
      if (f) {
        problem.textContent = "The chosen file is " + (f.size / 1048576).toFixed(1) +
          " MB, more than the " + Math.floor(limit / 1048576) +
          " MB this field takes. Save the bill of materials alone (one sheet, or as CSV) and choose it again.";
        field.setAttribute("aria-invalid", "true");
      } else {
        problem.textContent = "";
        field.removeAttribute("aria-invalid");
      }
      return !f;
    }
    field.addEventListener("change", say);
    field.form.addEventListener("submit", function (e) {
      if (!say()) {
        e.preventDefault();
        field.focus();
      }
    });
  }

  // The filter hides the other decisions' lines (the stylesheet does the
  // same where :has is known).
  function filter() {
    var box = document.getElementById("bom-filter");
    var table = document.getElementById("report");
    if (!box || !table) return;
    box.addEventListener("change", function (e) {
      var show = e.target.value;
      Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {
        row.classList.toggle("filtered", show !== "all" && row.getAttribute("data-decision") !== show);
      });
    });
  }

  // A suggestion taken: its line says so, and the status counts them.
  function accepting() {
    var table = document.getElementById("report");
    var status = document.getElementById("accept-status");
    if (!table || !status) return;
    var partColumn = -1;
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (th, i) {
      if (th.getAttribute("data-key") === "orvelt_part") partColumn = i;
    });
    function count() {
      return table.querySelectorAll("fieldset.accept input:checked:not([value=''])").length;
    }
    table.addEventListener("change", function (e) {
      var input = e.target;
      if (!input.closest || !input.closest("fieldset.accept")) return;
      var row = input.closest("tr");
      row.classList.toggle("accepted", input.value !== "");
      if (partColumn >= 0) {
        var cell = row.cells[partColumn];
        if (!cell.hasAttribute("data-answered")) cell.setAttribute("data-answered", cell.textContent);
        cell.textContent = input.value !== "" ? input.getAttribute("data-part") + " (suggestion accepted)"
                                              : cell.getAttribute("data-answered");
      }
      var n = count();
      status.textContent = n === 0 ? "No suggestion taken: the downloads hold the answers as shown."
        : n + (n === 1 ? " suggestion" : " suggestions") +
          " taken: the downloads use them in place of those lines' answers.";
    });
  }

  document.addEventListener("DOMContentLoaded", function () {
    checkFileSize();
    filter();
    accepting();
  });
})();
