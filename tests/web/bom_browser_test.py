#!/usr/bin/env python3
"""The bill-of-materials page in a real browser: headless chromium driven
through chromium-driver against `orvelt serve` on a free loopback port.

A workbook written here with openpyxl is uploaded, a suggestion is taken, the
XLSX and CSV downloads are read back (openpyxl, csv) and compared with the
page's answer, the taken suggestion included; on a desktop window and on a
375 px wide phone screen. A missing browser, driver, selenium or openpyxl is a
failure, not a skip.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import openpyxl
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402  (the shared option reading and test run)

ARGS = None

# A board's list as a spreadsheet holds it: a title above the header; lines
# of every decision, two misses with suggestions.
LINES = [
    ("2", "2N2222", "Q1, Q2"),   # a replacement to review
    ("1", "OVM2222A", "Q3"),     # the maker's own: drop-in
    ("5", "QQ#1", "R1"),         # not found, nothing like it
    ("3", "2N222", "Q4, Q5, Q6"),  # not found; 2N2222 is suggested
    ("4", "LM741C", "U1, U2, U3, U4"),
]
TAKEN = ("2N222", "2N2222")  # the line's part number, the suggestion taken


def number_or_text(value):
    """A cell as comparable text: 2, 2.0 and "2" alike; empty for None."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return str(value)
    if isinstance(value, (int, float)):
        return repr(float(value))
    text = str(value)
    try:
        return repr(float(text))
    except ValueError:
        return text


class BomPage:
    """The steps, run by a desktop and a phone subclass."""

    width = None

    @classmethod
    def setUpClass(cls):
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
        cls.work = tempfile.mkdtemp(prefix="orvelt-bom-browser-")
        cls.downloads = os.path.join(cls.work, "downloads")
        os.makedirs(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = ARGS.chromium
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000", "--no-first-run", "--disable-extensions",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-proxy-server", f"--user-data-dir={os.path.join(cls.work, 'profile')}"):
            options.add_argument(flag)
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.driver = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)
        cls.driver.set_page_load_timeout(30)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})
        if cls.width:
            cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": cls.width, "height": 812, "deviceScaleFactor": 2, "mobile": True})
        cls.wait = WebDriverWait(cls.driver, 15, ignored_exceptions=[StaleElementReferenceException, WebDriverException])

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        try:
            cls.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.server.kill()
        shutil.rmtree(cls.work, ignore_errors=True)

    def shot(self, name):
        os.makedirs(ARGS.out, exist_ok=True)
        self.driver.save_screenshot(os.path.join(ARGS.out, f"bom-{self.name}-{name}.png"))

    def workbook(self):
        path = os.path.join(self.work, "board.xlsx")
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.title = "BOM"
        sheet.append(["Board 7 rev B, parts list"])
        sheet.append([])
        sheet.append(["Qty", "Part Number", "Ref"])
        for qty, part, ref in LINES:
            sheet.append([int(qty), part, ref])
        book.save(path)
        return path

    def report(self):
        """The page's table: the headings' field keys (None for the input's
        own columns, after Decision and Line) and each line's cells by its
        part number, with its decision."""
        table = self.driver.find_element(By.ID, "report")
        keys = [th.get_attribute("data-key") for th in table.find_elements(By.CSS_SELECTOR, "thead th")][2:]
        rows = {}
        for tr in table.find_elements(By.CSS_SELECTOR, "tbody tr"):
            cells = [td.get_attribute("textContent") for td in tr.find_elements(By.TAG_NAME, "td")][2:]
            rows[cells[1]] = (tr.get_attribute("data-decision"), cells)
        return keys, rows

    def download(self, button, name):
        target = os.path.join(self.downloads, name)
        if os.path.exists(target):
            os.unlink(target)
        self.driver.find_element(By.ID, button).click()
        # Chromium writes NAME.crdownload and renames it once whole.
        self.wait.until(lambda d: os.path.exists(target) and not any(
            f.endswith(".crdownload") for f in os.listdir(self.downloads)))
        return target

    def test_upload_take_a_suggestion_download_both(self):
        self.driver.get(self.base + "/bom")
        self.driver.find_element(By.ID, "file").send_keys(self.workbook())
        self.driver.find_element(By.ID, "bom-submit").click()
        self.wait.until(ec.presence_of_element_located((By.ID, "report")))
        self.shot("1-answered")
        keys, rows = self.report()
        self.assertEqual(sorted(rows), sorted(part for _, part, _ in LINES))
        # Decision first: review, not found, drop-in.
        order = [tr.get_attribute("data-decision")
                 for tr in self.driver.find_elements(By.CSS_SELECTOR, "#report tbody tr")]
        self.assertEqual(order, ["review", "not-found", "not-found", "not-found", "drop-in"])
        # The page fits the screen; only the table scrolls sideways, in its box.
        overflow = self.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)

        # The filter shows one decision.
        self.driver.find_element(By.ID, "show-drop-in").click()
        shown = [tr.get_attribute("data-decision")
                 for tr in self.driver.find_elements(By.CSS_SELECTOR, "#report tbody tr") if tr.is_displayed()]
        self.assertEqual(shown, ["drop-in"])
        self.driver.find_element(By.ID, "show-all").click()

        # One click takes a suggestion; the line says so at once.
        part, suggestion = TAKEN
        choice = self.driver.find_element(
            By.XPATH, f"//tr[td[4]='{part}']//input[@type='radio' and @value='{suggestion}']")
        device = choice.get_attribute("data-part")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", choice)
        choice.click()
        self.wait.until(ec.text_to_be_present_in_element((By.ID, "accept-status"), "1 suggestion taken"))
        self.assertIn(device + " (suggestion accepted)",
                      self.driver.find_element(By.XPATH, f"//tr[td[4]='{part}']").text)
        self.shot("2-taken")

        book_path = self.download("download-xlsx", "bom-report.xlsx")
        csv_path = self.download("download-csv", "bom-report.csv")

        # The page answered again with the choice: what both downloads must hold.
        self.driver.find_element(By.ID, "answer-again").click()
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "tr.accepted"))
        self.shot("3-answered-again")
        keys, rows = self.report()
        inputs = keys.count(None)
        orvelt_part = keys.index("orvelt_part")
        self.assertEqual(rows[part][1][orvelt_part], device + " (suggestion accepted)")
        self.assertNotEqual(rows[part][0], "not-found")

        # Both downloads: the input's columns, then the answer's in the CSV's key order.
        book = openpyxl.load_workbook(book_path, read_only=True, data_only=True)
        table = [list(r) for r in book.worksheets[0].iter_rows(values_only=True)]
        with open(csv_path, newline="", encoding="utf-8-sig") as f:
            records = list(csv.reader(f))
        self.assertEqual(records[0][:inputs], ["Qty", "Part Number", "Ref"])
        csv_keys = records[0][inputs:]
        self.assertEqual(len(table[0]), len(records[0]))
        # The sheet ends with a blank row and the totals row below the lines.
        self.assertEqual(table[-1][0], "Total")
        self.assertTrue(all(v is None for v in table[-2]))
        downloads = {"xlsx": {str(r[1]): r for r in table[1:-2]}, "csv": {r[1]: r for r in records[1:]}}
        for kind, lines in downloads.items():
            self.assertEqual(sorted(lines), sorted(rows), kind)
            for number, (decision, cells) in rows.items():
                got = lines[number]
                self.assertEqual(got[inputs + csv_keys.index("decision")], decision, (kind, number))
                for i, key in enumerate(keys):
                    if key == "suggestions":  # the page's are choices
                        continue
                    column = i if key is None else inputs + csv_keys.index(key)
                    shown = cells[i].replace(" (suggestion accepted)", "")
                    self.assertEqual(number_or_text(got[column]), number_or_text(shown), (kind, number, key))
            # The taken suggestion is there, as the page answers it.
            self.assertEqual(lines[part][inputs + csv_keys.index("orvelt_part")], device, kind)
            self.assertEqual(lines[part][inputs + csv_keys.index("answered_by")], "suggestion accepted", kind)


class Desktop(BomPage, unittest.TestCase):
    name = "desktop"


class Phone(BomPage, unittest.TestCase):
    name = "phone"
    width = 375


def main():
    return bt.run_tests(sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
