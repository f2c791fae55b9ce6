#!/usr/bin/env python3
"""The device page's lower part, the compare basket and the compare page's
equal rows in a real browser: headless chromium through chromium-driver
against `orvelt serve` on a free loopback port, on a desktop window and a
375 px phone screen, keys only where a person would use them, axe-core on
every page touched. The basket is also walked with the script turned off.
A missing browser, driver or selenium is a failure, not a skip.
"""
import os
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402  (the shared server, browser and axe helpers)

ARGS = None

# OVM2222A: two competitor numbers lead to it; its nearest neighbour.
DEVICE = "/device?table=5&row=88"
# Its values as the table's filters, in the directions the page lists.
MEETS = ("Vceo (V) >= 40", "Ic (mA) >= 600", "hFE min >= 100", "hFE max >= 300",
         "fT (MHz) >= 300", "Pd (mW) >= 500")

AXE_PAGES = (DEVICE, "/device?table=5&row=90&via=2N2060", "/device?table=23&row=100",
             "/table?t=5&d=8-2&d=5-1", "/table?t=5&d=8-2&page=2",
             "/compare?d=5-1&d=5-2", "/compare?d=5-1&d=5-2&equal=hide")


def row_boxes(tc):
    return tc.driver.find_elements(By.CSS_SELECTOR, "#devices input[name=d]")


def basket_parts(tc):
    return [label.text.strip() for label in tc.driver.find_elements(By.CSS_SELECTOR, "#basket label")]


class DevicePage:
    """The steps, run by a desktop and a phone subclass."""

    @classmethod
    def setUpClass(cls):
        bt.ARGS = ARGS
        bt.Browser.setUpClass.__func__(cls)

    @classmethod
    def tearDownClass(cls):
        bt.Browser.tearDownClass.__func__(cls)

    def open(self, path):
        self.driver.get(self.base + path)

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(ARGS.out, self.prefix + name + ".png"))

    def test_1_replaced_numbers_lead_to_the_pair_stated(self):
        self.open(DEVICE)
        cells = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                 for tr in self.driver.find_elements(By.CSS_SELECTOR, "#replaced tbody tr")]
        self.assertEqual(sorted(c[0] for c in cells), ["2N2222", "2N2222A"])
        self.assertIn(["2N2222", "Pin-to-pin compatible. Meets all competitors specs; exceeds several."], cells)
        self.shot("device-relations")
        bt.tab_to(self, lambda e: e.text == "2N2222")
        bt.press(self, Keys.ENTER)
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "main"), "Similar Replacement for 2N2222"))
        self.assertIn("via=2N2222", self.driver.current_url)

    def test_2_similar_devices_are_links_to_their_pages(self):
        self.open(DEVICE)
        links = self.driver.find_elements(By.CSS_SELECTOR, "#similar a")
        self.assertEqual(len(links), 5)
        self.assertEqual(links[0].text, "OVM2219A")
        bt.tab_to(self, lambda e: e.text == "OVM2219A")
        bt.press(self, Keys.ENTER)
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "OVM2219A"))

    def test_3_meets_or_exceeds_opens_the_table_with_the_devices_values(self):
        self.open(DEVICE)
        key = self.driver.find_element(By.ID, "meets-key").text
        self.assertIn("at least is assumed", key)
        bt.tab_to(self, lambda e: e.get_attribute("id") == "meets-link")
        bt.press(self, Keys.ENTER)
        self.wait.until(lambda d: "/table?" in d.current_url)
        bt.settle(self)
        expected = bt.selected_parts(5, *MEETS)
        self.assertIn("OVM2222A ea", expected)  # the device meets itself
        self.assertEqual(bt.shown_parts(self.driver), expected[:50])
        self.assertIn(f"{len(expected)} devices", self.driver.find_element(By.ID, "device-count").text)
        self.shot("meets-or-exceeds")

    def test_4_basket_survives_paging_and_other_tables(self):
        self.open("/table?t=5")
        self.driver.execute_script("localStorage.clear()")
        self.open("/table?t=5")
        # The script keeps ticks by itself: no "Keep ticked" button.
        self.assertFalse(self.driver.find_element(By.ID, "keep-ticked").is_displayed())
        first = row_boxes(self)[0]
        first_id = first.get_attribute("value")
        bt.tab_to(self, lambda e: e.get_attribute("value") == first_id)
        bt.press(self, Keys.SPACE)
        self.assertTrue(row_boxes(self)[0].is_selected())
        self.driver.find_element(By.CSS_SELECTOR, ".pager a[rel=next]").click()
        self.wait.until(lambda d: "page=2" in d.current_url)
        bt.settle(self)
        self.assertEqual(len(basket_parts(self)), 1)
        second = row_boxes(self)[0]
        second_id = second.get_attribute("value")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", second)
        second.click()
        self.assertIn("2 ticked", self.driver.find_element(By.ID, "compare-status").text)
        # Another table: both wait in the basket.
        self.open("/table?t=8")
        self.assertEqual(len(basket_parts(self)), 2)
        self.assertIn("2 ticked", self.driver.find_element(By.ID, "compare-status").text)
        self.shot("basket-other-table")
        bt.tab_to(self, lambda e: e.tag_name == "button" and e.text == "Compare ticked devices")
        bt.press(self, Keys.ENTER)
        self.wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Comparison of 2 devices"))
        self.assertIn("d=" + first_id, self.driver.current_url)
        self.assertIn("d=" + second_id, self.driver.current_url)
        # Unticked, a device leaves the basket and the links.
        self.open("/table?t=5&page=2")
        box = row_boxes(self)[0]
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
        box.click()
        self.assertIn("1 ticked", self.driver.find_element(By.ID, "compare-status").text)
        self.open("/table?t=8")
        self.assertEqual(len(basket_parts(self)), 1)
        # "Untick all" empties the basket here and for the next page.
        bt.tab_to(self, lambda e: e.get_attribute("id") == "untick-all")
        bt.press(self, Keys.ENTER)
        self.assertEqual(basket_parts(self), [])
        self.assertIn("0 ticked", self.driver.find_element(By.ID, "compare-status").text)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "compare-status")
        self.open("/table?t=5")
        self.assertEqual([b for b in row_boxes(self) if b.is_selected()], [])
        self.assertFalse(self.driver.find_element(By.ID, "untick-all").is_displayed())

    def test_5_compare_page_hides_equal_rows_and_shows_them_again(self):
        self.open("/compare?d=5-1&d=5-2")
        every = len(self.driver.find_elements(By.CSS_SELECTOR, "table.compare tbody tr"))
        differing = len(self.driver.find_elements(By.CSS_SELECTOR, "table.compare tbody tr[data-differs]"))
        self.assertGreater(every, differing)
        bt.tab_to(self, lambda e: e.get_attribute("id") == "equal-rows")
        bt.press(self, Keys.ENTER)
        self.wait.until(lambda d: "equal=hide" in d.current_url)
        rows = self.driver.find_elements(By.CSS_SELECTOR, "table.compare tbody tr")
        self.assertEqual(len(rows), differing)
        self.assertTrue(all(r.get_attribute("data-differs") for r in rows))
        self.shot("compare-differing-only")
        bt.tab_to(self, lambda e: e.get_attribute("id") == "equal-rows")
        bt.press(self, Keys.ENTER)
        self.wait.until(lambda d: "equal=hide" not in d.current_url)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "table.compare tbody tr")), every)

    def test_6_axe_finds_nothing_on_the_pages_touched(self):
        found = {}
        for path in AXE_PAGES:
            self.open(path)
            violations = bt.run_axe(self)
            if violations:
                found[path] = violations
        self.assertEqual(found, {})

    def test_7_no_page_touched_is_wider_than_the_window(self):
        width = self.driver.execute_script("return window.innerWidth")
        for path in AXE_PAGES:
            self.open(path)
            self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"),
                                 width, path)


class Desktop(DevicePage, unittest.TestCase):
    prefix = "device-"

    def test_8_basket_without_a_script(self):
        """Script off: "Keep ticked" puts the ticks in the address, paging
        keeps them, and the comparison takes them."""
        options = webdriver.ChromeOptions()
        options.binary_location = ARGS.chromium
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000", "--no-first-run", "--disable-extensions",
                     f"--user-data-dir={tempfile.mkdtemp(prefix='orvelt-chromium-')}"):
            options.add_argument(flag)
        options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        driver = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)
        try:
            wait = WebDriverWait(driver, 10)
            driver.get(self.base + "/table?t=5")
            self.assertTrue(driver.find_element(By.ID, "keep-ticked").is_displayed())
            box = driver.find_elements(By.CSS_SELECTOR, "#devices input[name=d]")[0]
            first_id = box.get_attribute("value")
            box.click()
            driver.find_element(By.ID, "keep-ticked").click()
            wait.until(lambda d: "d=" + first_id in d.current_url)
            driver.find_element(By.CSS_SELECTOR, ".pager a[rel=next]").click()
            wait.until(lambda d: "page=2" in d.current_url)
            self.assertIn("d=" + first_id, driver.current_url)
            also = driver.find_element(By.ID, "basket-" + first_id)
            self.assertTrue(also.is_selected())
            box = driver.find_elements(By.CSS_SELECTOR, "#devices input[name=d]")[0]
            second_id = box.get_attribute("value")
            box.click()
            driver.find_element(By.CSS_SELECTOR, "form.compare button[type=submit]").click()
            wait.until(ec.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Comparison of 2 devices"))
            self.assertIn("d=" + second_id, driver.current_url)
        finally:
            driver.quit()


class Phone(DevicePage, unittest.TestCase):
    """A 375 px wide phone screen."""
    prefix = "device-phone-"

    @classmethod
    def setUpClass(cls):
        DevicePage.setUpClass.__func__(cls)
        cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 375, "height": 667, "deviceScaleFactor": 2, "mobile": True})


def main():
    return bt.run_tests(sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
