#!/usr/bin/env python3
"""The pages in a real browser: headless chromium driven through
chromium-driver, against `orvelt serve` on a free loopback port.

Each step keeps a screenshot in the output directory. A missing browser,
driver or selenium is a failure, not a skip.
"""
import argparse
import csv
import io
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
# axe-core as pinned in tools/package-lock.json (npm ci in scripts/setup).
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools", "node_modules", "axe-core", "axe.min.js")


def run_orvelt(*args):
    return subprocess.run([ARGS.orvelt, *args, "--data", ARGS.data], capture_output=True, text=True, check=False)


def shown_parts(driver):
    """Each row's part number with its marks after it, as select lists it."""
    rows = driver.execute_script(
        "return Array.from(document.querySelectorAll('#devices tbody tr')).map(function (tr) {"
        "  var m = tr.querySelector('td.marks'); return [tr.querySelector('td.part').textContent,"
        "  m ? m.textContent : ''];});")
    return [part + (" " + marks if marks else "") for part, marks in rows]


def settle(tc):
    """Waits until no reload of the results is in flight."""
    tc.wait.until(lambda d: d.execute_script(
        "return !document.body.hasAttribute('aria-busy') && !window.liveFiltersTimer"))


def selected_parts(table, *wheres):
    args = ["select", "--table", str(table), "--csv"]
    for w in wheres:
        args += ["--where", w]
    ran = run_orvelt(*args)
    assert ran.returncode in (0, 1), ran.stderr
    return [row[0] for row in csv.reader(io.StringIO(ran.stdout))][1:]


def check_several_values_chips_and_clear_all(tc, shot):
    """Two ticked packages list what select lists for both; each is a chip
    that removes it alone; "Clear all" leaves the table whole."""
    tc.open("/table?t=5&min10=60")
    open_filters(tc)
    for value in ("TO-92", "SOT-23"):
        box = tc.driver.find_element(By.CSS_SELECTOR, f"input[name=c2][value='{value}']")
        tc.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
        box.click()
    tc.wait.until(lambda d: "c2=TO-92" in d.current_url and "c2=SOT-23" in d.current_url)
    settle(tc)
    both = selected_parts(5, "Package = TO-92, SOT-23", "Vceo (V) >= 60")
    tc.assertEqual(shown_parts(tc.driver), both[:50])
    tc.assertIn(f"{len(both)} devices", tc.driver.find_element(By.ID, "device-count").text)
    chips = [a.text for a in tc.driver.find_elements(By.CSS_SELECTOR, "ul.chips a")]
    tc.assertEqual(sorted(c.split(" \u00d7")[0] for c in chips),
                   ["Clear all", "Package: SOT-23", "Package: TO-92", "Vceo (V) at least 60"])
    shot("facets-two-values")
    # The TO-92 chip drops TO-92 alone.
    tc.driver.find_element(By.XPATH, "//ul[@class='chips']//a[starts-with(., 'Package: TO-92')]").click()
    tc.wait.until(lambda d: "c2=TO-92" not in d.current_url)
    settle(tc)
    tc.assertEqual(shown_parts(tc.driver), selected_parts(5, "Package = SOT-23", "Vceo (V) >= 60")[:50])
    tc.assertFalse(tc.driver.find_element(By.CSS_SELECTOR, "input[name=c2][value='TO-92']").is_selected())
    tc.assertTrue(tc.driver.find_element(By.CSS_SELECTOR, "input[name=c2][value='SOT-23']").is_selected())
    tc.driver.find_element(By.CSS_SELECTOR, "ul.chips a.clear-all").click()
    tc.wait.until(lambda d: d.current_url.endswith("/table?t=5"))
    settle(tc)
    tc.assertEqual(tc.driver.find_elements(By.CSS_SELECTOR, "ul.chips"), [])
    tc.assertEqual(shown_parts(tc.driver), selected_parts(5)[:50])


def open_filters(tc):
    panel = tc.driver.find_element(By.ID, "filter-panel")
    if not panel.get_attribute("open"):
        panel.find_element(By.TAG_NAME, "summary").click()


def headings(driver):
    return [th.text.split("\n")[0] for th in driver.find_elements(By.CSS_SELECTOR, "#devices thead th")]


def check_column_chooser_and_marks(tc, shot):
    """Unticking a column hides it and puts the choice in the address; the
    address alone shows the same columns; marks stand in their own column
    with a key."""
    tc.open("/table?t=5")
    open_filters(tc)
    tc.assertIn("Package", headings(tc.driver))
    box = tc.driver.find_element(By.CSS_SELECTOR, "input[name=col][value='2']")
    tc.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
    box.click()
    tc.wait.until(lambda d: "cols=1" in d.current_url)
    settle(tc)
    shown = headings(tc.driver)
    tc.assertNotIn("Package", shown)
    tc.assertEqual(shown[:3], ["Compare", "Device", "Notes"])
    tc.open(tc.driver.current_url.replace(tc.base, ""))
    tc.assertEqual(headings(tc.driver), shown)
    # Part numbers carry no letters; the Notes column and the key do.
    parts = [c.text for c in tc.driver.find_elements(By.CSS_SELECTOR, "#devices td.part")]
    marks = [c.text for c in tc.driver.find_elements(By.CSS_SELECTOR, "#devices td.marks")]
    tc.assertEqual(len(parts), len(marks))
    tc.assertTrue(all(" " not in p for p in parts), parts)
    tc.assertTrue(any(marks))
    key = tc.driver.find_element(By.CSS_SELECTOR, "section.key")
    tc.assertIn("Preferred device: stocked in depth", key.text)
    shot("column-chooser")
    # Ticked again, the address is the table's own.
    open_filters(tc)
    box = tc.driver.find_element(By.CSS_SELECTOR, "input[name=col][value='2']")
    tc.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
    box.click()
    tc.wait.until(lambda d: "cols=" not in d.current_url)
    settle(tc)
    tc.assertIn("Package", headings(tc.driver))


def check_export_and_print_view(tc, shot):
    """The page's CSV and XLSX links give every matching row (not the page's
    50) with the criteria and edition above them, numbers as numbers; the
    print view lists every row with the criteria and no controls, landscape."""
    import base64
    import urllib.request
    import openpyxl
    tc.open("/table?t=5&c2=TO-92&c2=SOT-23")
    expected = [p.split(" ")[0] for p in selected_parts(5, "Package = TO-92, SOT-23")]
    tc.assertGreater(len(expected), 50)
    links = {a.text: a.get_attribute("href") for a in tc.driver.find_elements(By.CSS_SELECTOR, "p.exports a")}
    with urllib.request.urlopen(links["CSV"]) as r:
        lines = list(csv.reader(io.StringIO(r.read().decode("utf-8"))))
    tc.assertEqual(lines[1], ["Criteria", "Package is TO-92, SOT-23"])
    tc.assertEqual(lines[2][0], "Database")
    tc.assertIn("edition", lines[2][1])
    heading = lines.index([])
    tc.assertEqual(lines[heading + 1][:2], ["Device", "Notes"])
    tc.assertEqual([row[0] for row in lines[heading + 2:]], expected)
    with urllib.request.urlopen(links["XLSX"]) as r:
        with tempfile.NamedTemporaryFile(suffix=".xlsx") as f:
            f.write(r.read())
            f.flush()
            rows = list(openpyxl.load_workbook(f.name).active.iter_rows(values_only=True))
    tc.assertEqual(rows[1][:2], ("Criteria", "Package is TO-92, SOT-23"))
    top = [i for i, row in enumerate(rows) if row[0] == "Device"][0]
    vceo = rows[top].index("Vceo (V)")
    tc.assertEqual([row[0] for row in rows[top + 1:]], expected)
    tc.assertTrue(all(isinstance(row[vceo], (int, float)) for row in rows[top + 1:]))
    # The print view: every row on one page, the criteria said, landscape.
    tc.driver.find_element(By.LINK_TEXT, "Print view of all rows").click()
    tc.wait.until(lambda d: "print=1" in d.current_url)
    tc.assertEqual(len(tc.driver.find_elements(By.CSS_SELECTOR, "#devices tbody tr")), len(expected))
    tc.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    try:
        shown = {css: tc.driver.find_element(By.CSS_SELECTOR, css).is_displayed()
                 for css in ("form.filters", "ul.chips", "p.exports", "#device-count", "#devices")}
        count = tc.driver.find_element(By.ID, "device-count").text
        shot("print-all-rows")
    finally:
        tc.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
    tc.assertEqual(shown, {"form.filters": False, "ul.chips": False, "p.exports": False,
                           "#device-count": True, "#devices": True})
    tc.assertIn("Package is TO-92, SOT-23", count)
    pdf = base64.b64decode(tc.driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})["data"])
    box = re.search(rb"/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)", pdf)
    tc.assertIsNotNone(box)
    tc.assertGreater(float(box.group(1)), float(box.group(2)), "printed landscape")


def check_copy_as_command_and_api_call(tc, shot):
    """The selection's command and API call, as copied, give the page's rows."""
    import json
    import shlex
    import urllib.request
    tc.open("/table?t=5&c2=TO-92&c2=SOT-23&min10=30&max15=1.2.3")
    tc.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": tc.base, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    share = tc.driver.find_element(By.CSS_SELECTOR, "details.share")
    share.find_element(By.TAG_NAME, "summary").click()
    page_rows = shown_parts(tc.driver)
    copied = {}
    for which in ("as-command", "as-api"):
        button = tc.driver.find_element(By.CSS_SELECTOR, f"button[data-copy='{which}']")
        tc.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        tc.driver.execute_script("document.getElementById('copy-status').textContent = ''")
        button.click()
        tc.wait.until(lambda d: d.find_element(By.ID, "copy-status").text == "Copied.")
        copied[which] = tc.driver.execute_async_script(
            "var done = arguments[0]; navigator.clipboard.readText().then(done, function (e) { done('error: ' + e); });")
        tc.assertEqual(copied[which], tc.driver.find_element(By.ID, which).text)
    shot("copy-as-command")
    # The bad maximum is not applied on the page, so it is in neither.
    tc.assertNotIn("1.2.3", copied["as-command"])
    words = shlex.split(copied["as-command"])
    tc.assertEqual(words[:2], ["orvelt", "select"])
    ran = subprocess.run([ARGS.orvelt, *words[1:], "--data", ARGS.data, "--csv"], capture_output=True, text=True)
    tc.assertEqual(ran.returncode, 0, ran.stderr)
    listed = [row[0] for row in csv.reader(io.StringIO(ran.stdout))][1:]
    tc.assertGreater(len(listed), 50)
    tc.assertEqual(listed[:50], page_rows)
    tc.assertTrue(copied["as-api"].startswith(tc.base + "/api/v1/tables/5/rows?"), copied["as-api"])
    with urllib.request.urlopen(copied["as-api"]) as r:
        answer = json.load(r)
    tc.assertEqual(answer["total"], len(listed))
    parts = [row["part_number"] for row in answer["rows"]]
    tc.assertEqual(parts[:50], [p.split(" ")[0] for p in page_rows])


def check_suggestions_combobox(tc, shot):
    """Typing in the search box lists the numbers beginning so (those the
    prefix route gives); arrow keys mark one while focus stays in the box,
    Escape closes the list, Enter takes the marked number."""
    import json
    import urllib.request
    tc.open("/")
    box = tc.driver.find_element(By.ID, "q")
    tc.assertEqual((box.get_attribute("role"), box.get_attribute("aria-expanded"),
                    box.get_attribute("aria-controls")), ("combobox", "false", "q-suggestions"))
    box.click()
    box.send_keys("2n222")
    tc.wait.until(lambda d: d.find_element(By.ID, "q").get_attribute("aria-expanded") == "true")
    with urllib.request.urlopen(tc.base + "/api/v1/suggest?q=2n222") as r:
        offered = [s["number"] for s in json.load(r)["suggestions"]]
    tc.assertGreater(len(offered), 1)
    tc.assertLessEqual(len(offered), 10)
    tc.assertTrue(all(n.startswith("2N222") for n in offered), offered)
    options = tc.driver.find_elements(By.CSS_SELECTOR, "#q-suggestions [role=option]")
    tc.assertEqual([o.text.split(" ")[0] for o in options], offered)
    box.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    tc.assertEqual(box.get_attribute("aria-activedescendant"), "q-option-1")
    tc.assertEqual(tc.driver.find_element(By.ID, "q-option-1").get_attribute("aria-selected"), "true")
    tc.assertEqual(tc.driver.find_element(By.ID, "q-option-0").get_attribute("aria-selected"), "false")
    tc.assertEqual(tc.driver.switch_to.active_element.get_attribute("id"), "q")
    # Up from the first wraps to the last.
    box.send_keys(Keys.ARROW_UP, Keys.ARROW_UP)
    tc.assertEqual(box.get_attribute("aria-activedescendant"), f"q-option-{len(offered) - 1}")
    shot("suggestions")
    box.send_keys(Keys.ESCAPE)
    tc.assertEqual(box.get_attribute("aria-expanded"), "false")
    tc.assertIsNone(box.get_attribute("aria-activedescendant"))
    tc.assertEqual(box.get_attribute("value"), "2n222")
    box.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
    tc.wait.until(lambda d: "/search" not in d.current_url or "q=" + offered[1] in d.current_url)
    tc.wait.until(lambda d: offered[1] in d.find_element(By.TAG_NAME, "main").text)


def run_axe(tc):
    """axe-core's violations on the page shown, as 'rule: targets' lines."""
    if not os.path.exists(AXE):
        tc.fail(f"{AXE} is missing (scripts/setup installs it with npm ci)")
    with open(AXE, encoding="utf-8") as f:
        tc.driver.execute_script(f.read())
    return tc.driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
        "  done(r.violations.map(function (v) { return v.id + ': ' + v.nodes.map(function (n) {"
        "    return n.target.join(' '); }).join(', '); }));"
        "}, function (e) { done(['axe failed: ' + e]); });")


AXE_PAGES = ("/", "/search?q=2N222", "/table?t=5", "/table?t=5&c2=TO-92&max15=1.2.3",
             "/table?t=5&x=3&y=4", "/table?t=5&x=3&y=6&xscale=log&yscale=linear", "/device?table=5&row=2", "/compare?d=5-1&d=5-2", "/bom",
             "/api/docs", "/no-such-page", "/families", "/info", "/offices")


def check_axe_on_every_page(tc):
    found = {}
    for path in AXE_PAGES:
        tc.open(path)
        violations = run_axe(tc)
        if violations:
            found[path] = violations
    # The suggestions open, and a BOM's report.
    tc.open("/")
    tc.driver.find_element(By.ID, "q").send_keys("2N22")
    tc.wait.until(lambda d: d.find_element(By.ID, "q").get_attribute("aria-expanded") == "true")
    if run_axe(tc):
        found["/ with suggestions"] = run_axe(tc)
    tc.open("/bom")
    tc.driver.find_element(By.ID, "csv").send_keys("Qty,Part Number\n2,2N2222\n1,QQ#1\n")
    tc.driver.find_element(By.ID, "bom-submit").click()
    tc.wait.until(ec.presence_of_element_located((By.ID, "report")))
    if run_axe(tc):
        found["/bom report"] = run_axe(tc)
    tc.assertEqual(found, {})


CHART = "/table?t=5&x=3&y=6"  # Vceo across, hFE max (decades) up


def chart_axis(tc, name):
    """The plot's axis as the page's script reads it: low, high, log."""
    low, high, scale = tc.driver.find_element(By.CSS_SELECTOR, "figure.chart svg").get_attribute("data-" + name).split()
    return float(low), float(high), scale == "log"


def wait_for_chart(tc, test):
    tc.wait.until(lambda d: test(d.find_element(By.CSS_SELECTOR, "figure.chart svg")))


def check_chart_log_axes_and_toggle(tc, shot):
    """hFE max spans decades: log with ticks at powers of ten; the scale asked
    for with the keyboard goes into the address and comes back with it."""
    tc.open(CHART)
    low, high, log = chart_axis(tc, "y")
    tc.assertTrue(log)
    ticks = tc.driver.execute_script(
        "var svg = document.querySelector('figure.chart svg');"
        "return Array.from(svg.querySelectorAll('text[text-anchor=end]')).map(function (t) { return t.textContent; });")
    tc.assertGreaterEqual(len(ticks), 3)
    for t in ticks:
        exponent = math.log10(float(t))
        tc.assertAlmostEqual(exponent, round(exponent), places=9, msg=t)
    tc.assertIn("(log)", tc.driver.find_element(By.ID, "chart-caption").text)
    # Vceo does not span decades: linear unless asked.
    tc.assertFalse(chart_axis(tc, "x")[2])
    scale = tc.driver.find_element(By.ID, "chart-xscale")
    scale.send_keys(Keys.END)  # the last choice, logarithmic, with a key
    tc.wait.until(lambda d: "xscale=log" in d.current_url)
    wait_for_chart(tc, lambda svg: svg.get_attribute("data-x").endswith(" log"))
    settle(tc)
    tc.assertEqual(tc.driver.switch_to.active_element.get_attribute("id"), "chart-xscale")
    shot("chart-log-axes")
    tc.open(CHART + "&yscale=linear&xscale=log")
    tc.assertFalse(chart_axis(tc, "y")[2])
    tc.assertTrue(chart_axis(tc, "x")[2])
    tc.assertEqual(Select(tc.driver.find_element(By.ID, "chart-yscale")).first_selected_option.get_attribute("value"),
                   "linear")


TABBABLE = ("a[href], button, input, select, textarea, [tabindex], summary, area[href], iframe, "
            "[contenteditable]")


def check_chart_points_one_tab_stop(tc, shot):
    """Every point named in one list behind one tab stop; arrow keys move,
    the point marked is drawn marked, Enter opens its device."""
    tc.open(CHART)
    points = len(tc.driver.find_elements(By.CSS_SELECTOR, "figure.chart circle"))
    tc.assertGreater(points, 10)
    stops = tc.driver.execute_script(
        "return Array.from(document.querySelectorAll('figure.chart :is(" + TABBABLE + ")'))"
        ".filter(function (e) { return e.tabIndex >= 0; }).map(function (e) { return e.id || e.tagName; });")
    tc.assertEqual(stops, ["points"])
    names = tc.driver.execute_script(
        "return Array.from(document.querySelectorAll('figure.chart svg title')).map(function (t) { return t.textContent; });")
    tc.assertEqual(len(names), points)
    for name in names:
        tc.assertRegex(name, r"^\S+: [^,]+, .+$")

    def option_marked():
        """The marked option: its place, its name, and every option's place
        and size said right."""
        options = tc.driver.execute_script(
            "return Array.from(document.querySelectorAll('#points [role=option]')).map(function (o) {"
            "  return [o.id, o.getAttribute('aria-posinset'), o.getAttribute('aria-setsize'),"
            "          o.getAttribute('aria-selected'), o.textContent]; });")
        tc.assertLessEqual(len(options), 9)
        for option_id, place, size, _, text in options:
            i = int(option_id.split("-")[1])
            tc.assertEqual((int(place), int(size), text), (i + 1, points, names[i]))
        selected = [int(o[0].split("-")[1]) for o in options if o[3] == "true"]
        tc.assertEqual(len(selected), 1)
        tc.assertEqual(listbox.get_attribute("aria-activedescendant"), f"point-{selected[0]}")
        return selected[0]

    listbox = tab_to(tc, lambda e: e.get_attribute("id") == "points")
    tc.assertEqual(option_marked(), 0)
    press(tc, Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    tc.assertEqual(option_marked(), 2)
    marked = tc.driver.execute_script(
        "return Array.from(document.querySelectorAll('figure.chart svg a')).map(function (a, i) {"
        "  return a.classList.contains('marked') ? i : -1; }).filter(function (i) { return i >= 0; });")
    tc.assertEqual(marked, [2])
    press(tc, Keys.END)
    tc.assertEqual(option_marked(), points - 1)
    press(tc, Keys.PAGE_UP)
    tc.assertEqual(option_marked(), points - 10)
    press(tc, Keys.HOME, Keys.ARROW_UP)  # stops at the first
    tc.assertEqual(option_marked(), 0)
    press(tc, Keys.ARROW_DOWN)
    tc.assertEqual(option_marked(), 1)
    shot("chart-point-list")
    href = tc.driver.execute_script(
        "return new URL(document.querySelectorAll('figure.chart svg a')[1].getAttribute('href'), location.href).href")
    press(tc, Keys.ENTER)
    tc.wait.until(lambda d: d.current_url == href)
    tc.assertIn(names[1].split(":")[0], tc.driver.find_element(By.TAG_NAME, "h1").text)


def drag(tc, svg, start, end, touch):
    """Presses at start, moves in steps and lets go at end (offsets from the
    element's centre), with the mouse or a finger."""
    from selenium.webdriver.common.actions import interaction
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    kind = interaction.POINTER_TOUCH if touch else interaction.POINTER_MOUSE
    actions = ActionBuilder(tc.driver, mouse=PointerInput(kind, "finger" if touch else "mouse"))
    pointer = actions.pointer_action
    pointer.move_to(svg, *start).pointer_down()
    for k in range(1, 6):
        pointer.move_to(svg, round(start[0] + (end[0] - start[0]) * k / 5),
                        round(start[1] + (end[1] - start[1]) * k / 5))
    pointer.pointer_up()
    actions.perform()


def new_tab(tc):
    """A tab of its own (the browser keeps at most 50 entries a tab), at the
    same screen size."""
    tc.driver.switch_to.new_window("tab")
    metrics = getattr(tc, "METRICS", None)
    if metrics:
        tc.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)


def check_chart_drag_box(tc, shot, touch):
    """A box dragged across the chart fills both columns' minimum and maximum
    and applies them: the rows are select's with those four criteria, and
    every point inside the box is among them."""
    new_tab(tc)
    tc.open(CHART)
    before = tc.driver.execute_script("return history.length")
    svg = tc.driver.find_element(By.CSS_SELECTOR, "figure.chart svg")
    # The range fields the plot names, and their columns' names.
    fields = [svg.get_attribute(f"data-{axis}-{bound}") for axis in "xy" for bound in ("min", "max")]
    columns = [tc.driver.execute_script(
        "return document.getElementById(arguments[0]).closest('fieldset').querySelector('legend').textContent", f)
        for f in fields]
    tc.assertEqual(columns, ["Vceo (V)", "Vceo (V)", "hFE max", "hFE max"])
    rect = tc.driver.execute_script(
        "arguments[0].scrollIntoView({block: 'center'}); var r = arguments[0].getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height]", svg)
    # Client points of the box's corners, inside the plot.
    box = [rect[0] + rect[2] * 0.2, rect[1] + rect[3] * 0.15, rect[0] + rect[2] * 0.75, rect[1] + rect[3] * 0.7]
    inside = tc.driver.execute_script(
        "var b = arguments[0];"
        "return Array.from(document.querySelectorAll('figure.chart svg a')).map(function (a) {"
        "  var r = a.querySelector('circle').getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;"
        "  return x > b[0] && x < b[2] && y > b[1] && y < b[3] ? a.getAttribute('href') : null;"
        "}).filter(function (n) { return n; });", box)
    tc.assertGreater(len(inside), 0)
    centre = (rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)
    drag(tc, svg, (round(box[0] - centre[0]), round(box[1] - centre[1])),
         (round(box[2] - centre[0]), round(box[3] - centre[1])), touch)
    tc.wait.until(lambda d: all(f + "=" in d.current_url for f in fields))
    settle(tc)
    shot("chart-dragged-box")
    values = [tc.driver.find_element(By.ID, f).get_attribute("value") for f in fields]
    for v in values:
        float(v)  # a plain number the range fields read
    wheres = [f"{column} {op} {value}" for column, op, value in zip(columns, (">=", "<=") * 2, values)]
    tc.assertLess(float(values[0]), float(values[1]))
    tc.assertLess(float(values[2]), float(values[3]))
    expected = selected_parts(5, *wheres)
    tc.wait.until(ec.text_to_be_present_in_element((By.ID, "device-count"), f"{len(expected)} device"))
    tc.assertEqual(shown_parts(tc.driver), expected[:50])
    # The chart now plots the rows passed, among them every point that was
    # inside the box.
    plotted = tc.driver.execute_script(
        "return Array.from(document.querySelectorAll('figure.chart svg a')).map(function (a) { return a.getAttribute('href'); })")
    tc.assertEqual(len(plotted), len(expected))
    tc.assertLessEqual(set(inside), set(plotted))
    # One history entry, and Back takes the box away.
    tc.assertEqual(tc.driver.execute_script("return history.length"), before + 1)
    tc.driver.back()
    tc.wait.until(lambda d: fields[0] + "=" not in d.current_url)
    tc.wait.until(lambda d: d.find_element(By.ID, fields[0]).get_attribute("value") == "")
    tc.driver.close()
    tc.driver.switch_to.window(tc.driver.window_handles[0])


def tab_to(tc, test, limit=120, back=False):
    """Presses Tab (Shift+Tab) until the focused element passes test."""
    for _ in range(limit):
        keys = (Keys.SHIFT, Keys.TAB) if back else (Keys.TAB,)
        chain = webdriver.ActionChains(tc.driver)
        if back:
            chain.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT)
        else:
            chain.send_keys(Keys.TAB)
        chain.perform()
        active = tc.driver.switch_to.active_element
        if test(active):
            return active
    tc.fail("never reached by Tab")


def press(tc, *keys):
    webdriver.ActionChains(tc.driver).send_keys(*keys).perform()


def check_keyboard_walk(tc, shot):
    """Keys only, no clicks: search, a device, its table, a filter, two
    devices ticked, the comparison, and a device from there."""
    tc.open("/")
    tc.driver.execute_script("localStorage.clear()")  # no ticks kept from before
    tab_to(tc, lambda e: e.get_attribute("id") == "q")
    press(tc, "2N222")
    tc.wait.until(lambda d: d.find_element(By.ID, "q").get_attribute("aria-expanded") == "true")
    press(tc, Keys.ESCAPE)  # the suggestions closed: Enter searches
    press(tc, Keys.ENTER)
    tc.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Matches for 2N222"))
    # A replacement among the matches, then its table from its page.
    tab_to(tc, lambda e: "/device?table=5" in (e.get_attribute("href") or ""))
    press(tc, Keys.ENTER)
    tc.wait.until(lambda d: "/device?" in d.current_url)
    tab_to(tc, lambda e: (e.get_attribute("href") or "").endswith("/table?t=5"))
    press(tc, Keys.ENTER)
    tc.wait.until(lambda d: d.current_url.endswith("/table?t=5"))
    # A narrow screen folds the filters away: Enter on their heading opens them.
    if not tc.driver.find_element(By.ID, "filter-panel").get_attribute("open"):
        tab_to(tc, lambda e: e.tag_name == "summary")
        press(tc, Keys.ENTER)
        tc.wait.until(lambda d: d.find_element(By.ID, "filter-panel").get_attribute("open"))
    # The filters: the first package box ticked with Space, focus kept.
    tab_to(tc, lambda e: e.get_attribute("name") == "c2")
    ticked = tc.driver.switch_to.active_element.get_attribute("id")
    press(tc, Keys.SPACE)
    tc.wait.until(lambda d: "c2=" in d.current_url)
    settle(tc)
    tc.assertEqual(tc.driver.switch_to.active_element.get_attribute("id"), ticked)
    # Two devices ticked for comparison, then the button.
    for _ in range(2):
        tab_to(tc, lambda e: e.get_attribute("name") == "d" and not e.is_selected())
        press(tc, Keys.SPACE)
    tab_to(tc, lambda e: e.tag_name == "button" and e.text == "Compare ticked devices", back=True)
    shot("keyboard-walk-table")
    press(tc, Keys.ENTER)
    tc.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Comparison of 2 devices"))
    device = tab_to(tc, lambda e: "/device?" in (e.get_attribute("href") or ""))
    name = device.text
    press(tc, Keys.ENTER)
    tc.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), name))
    shot("keyboard-walk-device")


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARGS.out, exist_ok=True)
        cls.server = subprocess.Popen([ARGS.orvelt, "serve", "--data", ARGS.data, "--listen", "127.0.0.1:0"],
                                      stderr=subprocess.PIPE, text=True)
        cls.base = None
        deadline = time.time() + 20
        while time.time() < deadline and cls.base is None:
            line = cls.server.stderr.readline()
            if not line:
                break
            m = re.search(r"(http://127\.0\.0\.1:\d+)", line)
            if m:
                cls.base = m.group(1)
        if cls.base is None:
            cls.server.kill()
            raise RuntimeError("orvelt serve printed no address")
        options = webdriver.ChromeOptions()
        options.binary_location = ARGS.chromium
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000", "--no-first-run", "--disable-extensions",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-proxy-server", f"--user-data-dir={tempfile.mkdtemp(prefix='orvelt-chromium-')}"):
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)
        cls.driver.set_page_load_timeout(30)
        # A page drawn again while a condition reads it leaves the element stale: read it again.
        cls.wait = WebDriverWait(cls.driver, 10, ignored_exceptions=[StaleElementReferenceException, WebDriverException])

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        try:
            cls.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.server.kill()

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(ARGS.out, name + ".png"))

    def open(self, path):
        self.driver.get(self.base + path)

    def h1(self):
        return self.driver.find_element(By.TAG_NAME, "h1").text

    def test_1_competitor_number_shows_replacement_and_compatibility(self):
        self.open("/")
        box = self.driver.find_element(By.ID, "q")
        box.send_keys("2n2222", Keys.ENTER)
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "OVM2222A"))
        body = self.driver.find_element(By.TAG_NAME, "main").text
        self.shot("01-competitor-number")
        self.assertIn("Similar Replacement for 2N2222", body)
        self.assertIn("Pin-to-pin compatible. Meets all competitors specs; exceeds several.", body)
        self.assertIn("Vceo (V)", body)

    def test_2_two_filters_give_the_rows_and_counts_of_select(self):
        self.open("/table?t=5")
        self.driver.find_element(By.CSS_SELECTOR, "input[name=c2][value='TO-92']").click()
        # The page reloads its results in place: wait for the pick to show.
        self.wait.until(lambda d: "c2=TO-92" in d.current_url)
        field = self.wait.until(ec.element_to_be_clickable((By.ID, "min10")))
        field.send_keys("80", Keys.ENTER)
        self.wait.until(lambda d: "min10=80" in d.current_url)
        selected = run_orvelt("select", "--table", "5", "--where", "Package = TO-92", "--where", "Vceo (V) >= 80",
                              "--csv")
        self.assertEqual(selected.returncode, 0, selected.stderr)
        expected = [row[0] for row in csv.reader(io.StringIO(selected.stdout))][1:]
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "device-count"), f"{len(expected)} devices"))
        shown = shown_parts(self.driver)
        self.shot("02-two-filters")
        self.assertEqual(shown, expected)
        # Each value of the package list counts what ticking it would leave.
        box = self.driver.find_element(By.CSS_SELECTOR, "input[name=c2][value='TO-92']")
        self.assertTrue(box.is_selected())
        label = self.driver.find_element(By.CSS_SELECTOR, f"label[for='{box.get_attribute('id')}']")
        self.assertEqual(label.text, f"TO-92 ({len(expected)})")
        # The address holds the state: Back undoes the second filter.
        self.driver.back()
        self.wait.until(lambda d: "min10=80" not in d.current_url)
        self.wait.until(lambda d: d.find_element(By.ID, "min10").get_attribute("value") == "")

    def test_3_uploaded_bill_of_materials_shows_its_report(self):
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False, newline="") as f:
            f.write("\ufeffQty,Part Number,Ref\r\n2,2N2222,\"Q1, Q2\"\r\n1,OVM2222A,Q3\r\n5,QQ#1,R1\r\n")
            path = f.name
        try:
            self.open("/bom")
            self.driver.find_element(By.ID, "file").send_keys(path)
            self.driver.find_element(By.ID, "bom-submit").click()
            self.wait.until(ec.presence_of_element_located((By.ID, "report")))
            rows = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                    for tr in self.driver.find_elements(By.CSS_SELECTOR, "#report tbody tr")]
            heads = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#report thead th")]
            self.shot("03-bill-of-materials")
        finally:
            os.unlink(path)
        self.assertEqual(len(rows), 3)
        # Decision first: the line needing review, the miss, then the drop-in.
        match = heads.index("Match")
        self.assertEqual([r[match] for r in rows], ["replacement", "not-found", "maker"])
        self.assertEqual([r[0] for r in rows], ["\u25b2 Needs review", "\u2716 Not found", "\u2714 Drop-in"])
        self.assertEqual(rows[0][heads.index("Ref")], "Q1, Q2")
        self.assertEqual(rows[0][heads.index("Orvelt part")], "OVM2222A")

    def test_4_compare_two_devices(self):
        self.open("/table?t=5")
        # The basket outlives a page in this browser: others' ticks go first.
        self.driver.execute_script("localStorage.clear()")
        self.open("/table?t=5")
        boxes = self.driver.find_elements(By.CSS_SELECTOR, "#devices input[name=d]")
        boxes[0].click()
        boxes[1].click()
        button = self.driver.find_element(By.CSS_SELECTOR, "form.compare button")
        self.assertTrue(button.is_enabled())
        button.click()
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Comparison of 2 devices"))
        columns = self.driver.find_elements(By.CSS_SELECTOR, "table.compare thead th")
        differing = self.driver.find_elements(By.CSS_SELECTOR, "table.compare tr[data-differs]")
        self.shot("04-compare")
        self.assertEqual(len(columns), 3)
        self.assertGreater(len(differing), 0)

    def test_5_search_walked_with_the_keyboard_only(self):
        self.open("/")
        actions = webdriver.ActionChains(self.driver)
        # From the top of the page: the skip link, the start page link, the box.
        for _ in range(8):
            if self.driver.switch_to.active_element.get_attribute("id") == "q":
                break
            actions.send_keys(Keys.TAB).perform()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "q")
        actions.send_keys("2N222", Keys.ENTER).perform()
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Matches for 2N222"))
        self.shot("05a-keyboard-matches")
        # Tab on to the first replacement link and follow it with Enter.
        target = None
        for _ in range(60):
            webdriver.ActionChains(self.driver).send_keys(Keys.TAB).perform()
            active = self.driver.switch_to.active_element
            if "via=" in (active.get_attribute("href") or ""):
                target = active.text
                break
        self.assertIsNotNone(target, "no replacement link reached by Tab")
        webdriver.ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), target))
        self.shot("05b-keyboard-device")
        self.assertIn("Similar Replacement for 2N222", self.driver.find_element(By.TAG_NAME, "main").text)

    def test_6_printed_pages_leave_the_controls_out(self):
        self.open("/table?t=5&c3=80")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            shown = {css: self.driver.find_element(By.CSS_SELECTOR, css).is_displayed()
                     for css in ("header.site", "form.filters", "form.compare", "th.pick", "#devices")}
            self.shot("06-print")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        self.assertEqual(shown, {"header.site": False, "form.filters": False, "form.compare": False,
                                 "th.pick": False, "#devices": True})

    def settled(self):
        """Waits until no reload of the results is in flight."""
        self.wait.until(lambda d: d.execute_script(
            "return !document.body.hasAttribute('aria-busy') && !window.liveFiltersTimer"))

    def selected_parts(self, *wheres):
        args = ["select", "--table", "5", "--csv"]
        for w in wheres:
            args += ["--where", w]
        ran = run_orvelt(*args)
        self.assertIn(ran.returncode, (0, 1), ran.stderr)
        return [row[0] for row in csv.reader(io.StringIO(ran.stdout))][1:]

    def test_7_ranges_take_units_and_a_bad_value_is_said_beside_its_field(self):
        self.open("/table?t=5")
        self.driver.find_element(By.ID, "min11").send_keys("0.1 A", Keys.ENTER)
        self.wait.until(lambda d: "min11=0.1+A" in d.current_url)
        expected = self.selected_parts("Ic (mA) >= 0.1 A")
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "device-count"), f"{len(expected)} devices"))
        field = self.wait.until(ec.element_to_be_clickable((By.ID, "max15")))
        field.send_keys("1.2.3", Keys.ENTER)
        self.wait.until(lambda d: "max15=1.2.3" in d.current_url)
        error = self.wait.until(ec.visibility_of_element_located((By.ID, "max15-error")))
        self.shot("07-range-with-a-bad-value")
        self.assertIn("not a number (more than one decimal mark)", error.text)
        self.assertEqual(self.driver.find_element(By.ID, "max15").get_attribute("aria-invalid"), "true")
        # The other filter stays applied, and the count says so.
        count = self.driver.find_element(By.ID, "device-count").text
        self.assertIn(f"{len(expected)} devices pass the criteria (Ic (mA) at least 0.1 A)", count)
        self.assertIn("1 filter is not applied", count)
        shown = shown_parts(self.driver)
        self.assertEqual(shown, expected[:50])

    def test_8_boxes_ticked_in_a_row_make_one_history_entry_and_keep_focus(self):
        # A tab of its own: the browser keeps at most 50 entries a tab.
        self.driver.switch_to.new_window("tab")
        self.open("/table?t=5")
        before = self.driver.execute_script("return history.length")
        first = self.driver.find_element(By.ID, "c2-1")
        first.send_keys(Keys.SPACE)
        # Tab on to the next two boxes and tick them before the pause ends.
        for _ in range(2):
            webdriver.ActionChains(self.driver).send_keys(Keys.TAB, Keys.SPACE).perform()
        self.wait.until(lambda d: d.current_url.count("c2=") == 3)
        self.settled()
        self.assertEqual(self.driver.execute_script("return history.length"), before + 1)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "c2-3")
        self.assertTrue(self.driver.find_element(By.ID, "c2-3").is_selected())

    def test_9_tab_out_of_a_number_field_applies_it_and_keeps_focus(self):
        self.open("/table?t=5")
        field = self.driver.find_element(By.ID, "min10")
        field.click()
        webdriver.ActionChains(self.driver).send_keys("80", Keys.TAB).perform()
        self.wait.until(lambda d: "min10=80" in d.current_url)
        self.settled()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "max10")
        self.assertEqual(self.driver.find_element(By.ID, "min10").get_attribute("value"), "80")

    def test_11_several_values_of_a_pick_list_chips_and_clear_all(self):
        check_several_values_chips_and_clear_all(self, self.shot)

    def test_12_column_chooser_and_mark_column(self):
        check_column_chooser_and_marks(self, self.shot)

    def test_13_export_and_print_view(self):
        check_export_and_print_view(self, self.shot)

    def test_14_copy_as_command_and_api_call(self):
        check_copy_as_command_and_api_call(self, self.shot)

    def test_15_search_suggestions_as_a_combobox(self):
        check_suggestions_combobox(self, self.shot)

    def test_16_axe_finds_nothing_on_any_page(self):
        check_axe_on_every_page(self)

    def test_17_keyboard_only_walk(self):
        check_keyboard_walk(self, self.shot)

    def test_18_chart_log_axes_and_scale_in_the_address(self):
        check_chart_log_axes_and_toggle(self, self.shot)

    def test_19_chart_points_behind_one_tab_stop(self):
        check_chart_points_one_tab_stop(self, self.shot)

    def test_20_chart_box_dragged_with_the_mouse_sets_two_ranges(self):
        check_chart_drag_box(self, self.shot, touch=False)

    def test_10_compare_page_hides_its_words_for_screen_readers(self):
        self.open("/compare?d=5-1&d=5-2")
        marks = self.driver.find_elements(By.CSS_SELECTOR, ".sr")
        self.assertGreater(len(marks), 0)
        for mark in marks:
            box = self.driver.execute_script("var r = arguments[0].getBoundingClientRect(); return [r.width, r.height]", mark)
            self.assertLessEqual(max(box), 1, mark.get_attribute("outerHTML"))


class Phone(unittest.TestCase):
    """A 375 px wide phone screen."""
    METRICS = {"width": 375, "height": 667, "deviceScaleFactor": 2, "mobile": True}

    @classmethod
    def setUpClass(cls):
        Browser.setUpClass.__func__(cls)
        cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", cls.METRICS)

    @classmethod
    def tearDownClass(cls):
        Browser.tearDownClass.__func__(cls)

    def open(self, path):
        self.driver.get(self.base + path)

    def test_1_no_page_is_wider_than_the_screen(self):
        for path in ("/", "/families", "/table?t=5", "/table?t=23&min10=12", "/device?table=5&row=1",
                     "/search?q=2N22", "/compare?d=5-1&d=5-2", "/bom", "/info", "/offices"):
            self.open(path)
            width = self.driver.execute_script("return document.documentElement.scrollWidth")
            self.assertLessEqual(width, 375, path)
        self.open("/")
        search = self.driver.find_element(By.CSS_SELECTOR, "header.site button")
        self.assertLessEqual(self.driver.execute_script("return arguments[0].getBoundingClientRect().right", search), 375)

    def test_2_splash_keeps_its_shape(self):
        self.open("/")
        img = self.driver.find_elements(By.CSS_SELECTOR, "img.splash")
        self.assertEqual(len(img), 1)
        self.wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth > 0", img[0]))
        w, h, nw, nh = self.driver.execute_script(
            "var i = arguments[0]; var r = i.getBoundingClientRect(); return [r.width, r.height, i.naturalWidth, i.naturalHeight]",
            img[0])
        self.assertLessEqual(w, 375)
        self.assertAlmostEqual(w / h, nw / nh, delta=0.02 * nw / nh)

    def test_3_first_row_of_a_table_is_on_the_first_screen(self):
        self.open("/table?t=5")
        top, height = self.driver.execute_script(
            "return [document.querySelector('#devices tbody tr').getBoundingClientRect().top, window.innerHeight]")
        Browser.shot(self, "phone-table")
        self.assertLess(top, height)
        # The filters are one tap away.
        self.driver.find_element(By.CSS_SELECTOR, "#filter-panel > summary").click()
        self.assertTrue(self.driver.find_element(By.ID, "min10").is_displayed())


    def test_4_several_values_of_a_pick_list_chips_and_clear_all(self):
        check_several_values_chips_and_clear_all(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_5_column_chooser_and_mark_column(self):
        check_column_chooser_and_marks(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_6_export_and_print_view(self):
        check_export_and_print_view(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_7_copy_as_command_and_api_call(self):
        check_copy_as_command_and_api_call(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_8_search_suggestions_as_a_combobox(self):
        check_suggestions_combobox(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_9_axe_finds_nothing_on_any_page(self):
        check_axe_on_every_page(self)

    def test_10_keyboard_only_walk(self):
        check_keyboard_walk(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_11_chart_log_axes_and_scale_in_the_address(self):
        check_chart_log_axes_and_toggle(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_12_chart_points_behind_one_tab_stop(self):
        check_chart_points_one_tab_stop(self, lambda name: Browser.shot(self, "phone-" + name))

    def test_13_chart_box_dragged_with_a_finger_sets_two_ranges(self):
        check_chart_drag_box(self, lambda name: Browser.shot(self, "phone-" + name), touch=True)


def run_tests(module):
    """Reads the browser tests' options into module.ARGS and runs the tests of
    the script started (__main__)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvelt", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    module.ARGS, rest = parser.parse_known_args()
    for tool in (module.ARGS.chromium, module.ARGS.chromedriver):
        if not os.access(tool, os.X_OK):
            print(f"browser test: {tool} is missing (scripts/setup installs it)", file=sys.stderr)
            return 1
    result = unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], exit=False).result
    return 0 if result.wasSuccessful() else 1


def main():
    return run_tests(sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
