#!/usr/bin/python3
"""/api/v1/ on a running `orvelt serve`: every answer checked by Debian's
jsonschema against the schema openapi.json gives for it, and what the
schemas cannot say (typed values against the old routes' texts, headers,
statuses)."""
import argparse
import http.client
import json
import os
import re
import select
import subprocess
import sys
import time
import urllib.parse

from jsonschema import Draft202012Validator


def start(orvelt, data):
    process = subprocess.Popen([orvelt, "serve", "--data", data, "--listen", "127.0.0.1:0", "--threads", "2"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if not select.select([process.stderr], [], [], 1.0)[0]:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/\n", said)
        if match:
            return process, int(match.group(1))
    process.kill()
    sys.exit(f"the server did not come up: {said!r}")


class Checks:
    def __init__(self):
        self.failures = []

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)

    def equal(self, what, got, expected):
        if got != expected:
            self.failures.append(f"{what}: {got!r}, expected {expected!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvelt", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    check = Checks()
    process, port = start(args.orvelt, args.data)
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

    def get(path, **params):
        query = urllib.parse.urlencode(params, doseq=True)
        connection.request("GET", path + ("?" + query if query else ""))
        r = connection.getresponse()
        body = r.read()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, body

    try:
        status, _, body = get("/api/v1/openapi.json")
        check.equal("openapi.json status", status, 200)
        description = json.loads(body)
        components = description["components"]

        # (path as described, path asked, parameters): each answer against its schema.
        asked = [
            ("/api/v1/lookup", "/api/v1/lookup", {"q": "2N2222"}),
            ("/api/v1/lookup", "/api/v1/lookup", {"q": "OVM2222A"}),
            ("/api/v1/lookup", "/api/v1/lookup", {"q": "NOSUCHPART77"}),
            ("/api/v1/search", "/api/v1/search", {"q": "2222"}),
            ("/api/v1/xref", "/api/v1/xref", {"q": "2N22"}),
            ("/api/v1/suggest", "/api/v1/suggest", {"q": "2n22"}),
            ("/api/v1/suggest", "/api/v1/suggest", {"q": "QQQQ", "limit": "3"}),
            ("/api/v1/families", "/api/v1/families", {}),
            ("/api/v1/tables", "/api/v1/tables", {}),
            ("/api/v1/tables/{table}/rows", "/api/v1/tables/5/rows", {"where": "Vceo (V) >= 40"}),
            ("/api/v1/tables/{table}/rows", "/api/v1/tables/1/rows", {}),
            ("/api/v1/tables/{table}/rows", "/api/v1/tables/50/rows", {"limit": "20"}),
            ("/api/v1/tables/{table}/facets", "/api/v1/tables/5/facets", {}),
            ("/api/v1/openapi.json", "/api/v1/openapi.json", {}),
        ]
        described = {path for path in description["paths"] if path.startswith("/api/v1/")}
        check.equal("v1 paths asked", {a[0] for a in asked}, described)
        for path, url, params in asked:
            schema = description["paths"][path]["get"]["responses"]["200"]["content"]["application/json"].get("schema")
            check.true(f"{path} has a response schema", schema is not None)
            status, headers, body = get(url, **params)
            check.equal(f"{url} {params} status", status, 200)
            check.equal(f"{url} CORS", headers.get("access-control-allow-origin"), "*")
            check.true(f"{url} not deprecated", "deprecation" not in headers)
            if schema is None or status != 200:
                continue
            validator = Draft202012Validator({**schema, "components": components})
            for error in validator.iter_errors(json.loads(body)):
                check.failures.append(f"{url} {params}: {error.message} at {list(error.absolute_path)}")

        # The schemas must be able to fail: a camelCase key and a string number are refused.
        rows_schema = {"$ref": "#/components/schemas/Rows", "components": components}
        _, _, body = get("/api/v1/tables/5/rows", limit="1")
        rows = json.loads(body)
        bad = json.loads(body)
        bad["rows"][0]["values"][rows["fields"][3]["key"]] = ["40"]
        check.true("a list as a value is refused", not Draft202012Validator(rows_schema).is_valid(bad))
        bad = json.loads(body)
        bad["tableName"] = "x"
        check.true("an unknown key is refused", not Draft202012Validator(rows_schema).is_valid(bad))
        check.true("camelCase is refused by Snake",
                   not Draft202012Validator({"$ref": "#/components/schemas/Snake", "components": components})
                   .is_valid([{"a": {"tableName": 1}}]))

        # Typed values against the old route's printed texts, row by row.
        where = {"where": "Vceo (V) >= 40"}
        status, headers, body = get("/api/v1/tables/5/rows", **where)
        typed = json.loads(body)
        _, old_headers, old_body = get("/api/tables/5/rows", **where)
        old = json.loads(old_body)
        check.equal("X-Total-Count", headers.get("x-total-count"), str(typed["total"]))
        check.equal("total against the old route", typed["total"], len(old))
        check.equal("old route's count", old_headers.get("x-total-count"), str(len(old)))
        fields = typed["fields"]
        keys = [f["key"] for f in fields]
        check.equal("field keys", keys[:5], ["part_number", "polarity", "package", "vceo_v", "ic_ma"])
        check.equal("Vceo's field", fields[3], {"key": "vceo_v", "label": "Vceo (V)", "type": "number", "unit": "V"})
        check.equal("the price's field", next(f for f in fields if f["key"] == "price_100"),
                    {"key": "price_100", "label": "Price (100+)", "type": "number", "unit": None})
        marked = 0
        for new, printed in zip(typed["rows"], old):
            for field, shown in zip(fields, printed["fields"]):
                text = shown["value"].strip()
                value = new["values"][field["key"]]
                marks = new["marks"].get(field["key"], [])
                marked += bool(marks)
                rebuilt = ("" if value is None else (f"{value:g}" if isinstance(value, float) else str(value)))
                if marks:
                    check.true(f"{text!r} ends with its marks {marks}", text.endswith("".join(marks)))
                    text = text[:-len(marks)].strip()
                if field["type"] == "number" and isinstance(value, (int, float)):
                    check.equal(f"{field['key']} of row {new['row']}", float(value), float(text))
                else:
                    check.equal(f"{field['key']} of row {new['row']}", rebuilt, text)
            check.equal("part number", new["part_number"], new["values"]["part_number"])
            check.true("no mark in a part number", not re.search(r"\s", new["part_number"] or ""))
        check.true("some footnote marks seen", marked > 0)
        check.true("Vceo values are numbers", all(isinstance(r["values"]["vceo_v"], (int, float))
                                                  for r in typed["rows"]))

        # A device page: price as a number, the part's marks apart.
        _, _, body = get("/api/v1/lookup", q="2N2222")
        page = json.loads(body)
        check.equal("price", page["price_100"], 1.14)
        device = next(f for f in page["fields"] if f["key"] == "part_number")
        check.equal("device field", (device["value"], device["marks"]), ("OVM2222A", ["e", "a"]))

        # The numbers a device replaces are the cross references that lead to it.
        _, _, body = get("/api/v1/lookup", q="OVM2222A")
        page = json.loads(body)
        check.equal("replaced numbers", sorted(x["competitor"] for x in page["cross_references"]),
                    ["2N2222", "2N2222A"])
        for x in page["cross_references"]:
            _, _, body = get("/api/v1/xref", q=x["competitor"], table="5")
            entry = next((e for e in json.loads(body) if e["competitor"] == x["competitor"]), None)
            check.true(f"{x['competitor']} in xref", entry is not None)
            if entry:
                check.equal(f"{x['competitor']} leads here", (entry["row"], entry["compatibility"]),
                            (page["row"], x["compatibility"]))
        similar = page["similar"]
        check.equal("five similar", len(similar), 5)
        check.true("similar are others", all(s["row"] != page["row"] and s["table"] == 5 for s in similar))
        check.equal("nearest first", [s["distance"] for s in similar], sorted(s["distance"] for s in similar))
        _, _, body = get("/api/v1/lookup", q="NOSUCHPART77")
        check.equal("no device, no relations", (json.loads(body)["cross_references"], json.loads(body)["similar"]), ([], []))

        # Statuses, and the old routes deprecated with their successor named.
        for url, params, expected in [
            ("/api/v1/search", {"q": ""}, 400),
            ("/api/v1/search", {"q": "  "}, 400),
            ("/api/v1/xref", {"q": ""}, 400),
            ("/api/v1/lookup", {"q": ""}, 400),
            ("/api/v1/suggest", {"q": ""}, 400),
            ("/api/v1/suggest", {"q": "2N", "limit": "0"}, 400),
            ("/api/v1/suggest", {"q": "2N", "limit": "51"}, 400),
            ("/api/v1/suggest", {"q": "2N", "limit": "x"}, 400),
            ("/api/v1/tables/12345678901/rows", {}, 400),
            ("/api/v1/tables/12345/rows", {}, 404),
            ("/api/v1/tables/99/rows", {}, 404),
            ("/api/v1/nothing", {}, 404),
        ]:
            status, headers, body = get(url, **params)
            check.equal(f"{url} {params}", status, expected)
            check.true(f"{url} {params} error object", "error" in json.loads(body))
        check.equal("leading zeros", get("/api/v1/tables/0005/rows")[2], get("/api/v1/tables/5/rows")[2])
        check.equal("leading zeros, old route", get("/api/tables/0005/rows")[2], get("/api/tables/5/rows")[2])
        for url in ["/api/tables/5/rows", "/api/lookup?q=2N2222", "/api/families"]:
            connection.request("GET", url)
            r = connection.getresponse()
            r.read()
            check.equal(f"{url} status", r.status, 200)
            check.true(f"{url} Deprecation", re.fullmatch(r"@\d+", r.getheader("Deprecation") or ""))
            successor = "/api/v1/" + url[len("/api/"):].split("?")[0]
            check.equal(f"{url} Link", r.getheader("Link"), f'<{successor}>; rel="successor-version"')

        # The HTML page names every path of the description.
        status, headers, body = get("/api/docs")
        check.equal("docs status", status, 200)
        check.true("docs is HTML", headers.get("content-type", "").startswith("text/html"))
        page = body.decode()
        for path in description["paths"]:
            check.true(f"docs names {path}", f"<code>GET {path}</code>" in page or f"<code>POST {path}</code>" in page)
        check.true("docs names X-Total-Count", "X-Total-Count" in page)
    finally:
        connection.close()
        process.terminate()
        process.wait(timeout=60)

    for failure in check.failures:
        print("FAIL:", failure)
    if check.failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
