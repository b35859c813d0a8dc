#!/usr/bin/env python3
"""Uploads part files through a web tool's import form, one request per part, as a browser does.

    webimport.py TOOL URL USER PASSWORD [--fk-checks on|off] [--pgsql SERVER --db NAME] PART...

TOOL is "adminer" or "phpmyadmin". The driver logs in, keeps the session's cookies and the
form's token, fetches the server-level import page (no database selected: the dump selects its
own), fills the form with what a browser would send for its defaults, and uploads each part in
order. It reads the tool's message box after each upload and stops at the first error.

Prints one line per part ("ok PART: message" or "error PART: message") and exits 0 when every
part imported, 1 at the first part that did not, 2 on a failure of the driver itself (no login,
no form). With --pgsql, Adminer logs in to PostgreSQL at SERVER (a host, or the folder of a unix
socket) and imports into database NAME. Python's standard library only.
"""

import html
import json
import html.parser
import http.cookiejar
import os
import re
import sys
import time
import urllib.parse
import urllib.request
import uuid


class Form:
    def __init__(self, attrs):
        self.attrs = attrs
        self.fields = []  # (name, value): what a browser sends, in order
        self.files = []  # names of file inputs
        self.checkboxes = {}  # name -> value, of every checkbox (ticked or not)


class FormParser(html.parser.HTMLParser):
    """Collects every form with the values a browser would send for it untouched."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.forms = []
        self.form = None
        self.select = None  # [name, first option, selected option]
        self.option = None
        self.textarea = None

    def handle_starttag(self, tag, attrs):
        a = {k: (v if v is not None else "") for k, v in attrs}
        if tag == "form":
            self.form = Form(a)
            self.forms.append(self.form)
            return
        if self.form is None:
            return
        name = a.get("name")
        if tag == "input" and name and "disabled" not in a:
            kind = a.get("type", "text").lower()
            if kind == "file":
                self.form.files.append(name)
            elif kind == "checkbox":
                self.form.checkboxes[name] = a.get("value", "on")
                if "checked" in a:
                    self.form.fields.append((name, a.get("value", "on")))
            elif kind == "radio":
                if "checked" in a:
                    self.form.fields.append((name, a.get("value", "on")))
            elif kind not in ("submit", "button", "image", "reset"):
                self.form.fields.append((name, a.get("value", "")))
        elif tag == "select" and name:
            self.select = [name, None, None]
        elif tag == "option" and self.select is not None:
            self.option = a.get("value")
            if self.select[1] is None:
                self.select[1] = self.option
            if "selected" in a:
                self.select[2] = self.option
        elif tag == "textarea" and name:
            self.textarea = [name, ""]

    def handle_data(self, data):
        if self.textarea is not None:
            self.textarea[1] += data
        if self.option == "" and self.select is not None:
            pass

    def handle_endtag(self, tag):
        if tag == "form":
            self.form = None
        elif tag == "select" and self.select is not None:
            name, first, chosen = self.select
            value = chosen if chosen is not None else first
            if value is not None and self.form is not None:
                self.form.fields.append((name, value))
            self.select = None
        elif tag == "textarea" and self.textarea is not None:
            if self.form is not None:
                self.form.fields.append(tuple(self.textarea))
            self.textarea = None


def forms_of(page):
    p = FormParser()
    p.feed(page)
    return p.forms


class Browser:
    def __init__(self, base):
        self.base = base
        self.jar = http.cookiejar.CookieJar()
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.jar))

    def get(self, path):
        with self.opener.open(urllib.parse.urljoin(self.base, path), timeout=300) as r:
            return r.read().decode("utf-8", "replace")

    def post(self, path, fields, files=()):
        url = urllib.parse.urljoin(self.base, path)
        if files:
            boundary = "----halvorix" + uuid.uuid4().hex
            body = bytearray()
            for name, value in fields:
                body += (f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"'
                         f"\r\n\r\n").encode() + str(value).encode() + b"\r\n"
            for name, filename, data in files:
                body += (f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; '
                         f'filename="{filename}"\r\nContent-Type: application/octet-stream'
                         f"\r\n\r\n").encode() + data + b"\r\n"
            body += f"--{boundary}--\r\n".encode()
            headers = {"Content-Type": f"multipart/form-data; boundary={boundary}"}
        else:
            body = urllib.parse.urlencode(fields).encode()
            headers = {"Content-Type": "application/x-www-form-urlencoded"}
        req = urllib.request.Request(url, data=bytes(body), headers=headers, method="POST")
        with self.opener.open(req, timeout=600) as r:
            return r.read().decode("utf-8", "replace")


def text_of(fragment):
    return re.sub(r"\s+", " ", html.unescape(re.sub(r"<[^>]*>", " ", fragment))).strip()


def boxes(page, pattern):
    """The texts of the message boxes whose opening tag matches `pattern`."""
    out = []
    for m in re.finditer(pattern, page):
        tag = m.group(1)
        end = page.find(f"</{tag}>", m.end())
        text = text_of(page[m.end():end if end >= 0 else len(page)])
        # The server's own words come last; the statement before them may be long.
        said = re.search(r"#\d{4} - .*", text)
        out.append((said.group(0) if said else text)[:400])
    return out


def fail(message):
    print(f"webimport: {message}", file=sys.stderr)
    sys.exit(2)


def with_values(fields, values):
    """`fields` with the names in `values` set to those values (added when missing)."""
    out = [(n, values[n]) if n in values else (n, v) for n, v in fields]
    out += [(n, v) for n, v in values.items() if n not in dict(fields)]
    return out


# --- Adminer -------------------------------------------------------------------------------------

def adminer_login(b, user, password, pgsql=None, db=""):
    page = b.get("adminer.php")
    login = next((f for f in forms_of(page) if any(n == "auth[username]" for n, _ in f.fields)), None)
    if login is None:
        fail("Adminer shows no login form")
    fields = with_values(login.fields, {"auth[driver]": "pgsql" if pgsql else "server",
                                        "auth[server]": pgsql or "localhost",
                                        "auth[username]": user, "auth[password]": password,
                                        "auth[db]": db})
    page = b.post("adminer.php", fields)
    if "logout" not in page:
        fail("Adminer refused the login: " + "; ".join(boxes(page, r"<(div|p) class='error'[^>]*>")))
    if pgsql:
        return (f"adminer.php?pgsql={urllib.parse.quote(pgsql, safe='')}"
                f"&username={urllib.parse.quote(user)}&db={urllib.parse.quote(db)}&ns=public&import=")
    return f"adminer.php?server=localhost&username={urllib.parse.quote(user)}&import="


def adminer_import(b, path, part):
    page = b.get(path)
    form = next((f for f in forms_of(page) if "sql_file[]" in f.files), None)
    if form is None:
        fail("Adminer shows no import form")
    with open(part, "rb") as f:
        data = f.read()
    page = b.post(path, form.fields, [("sql_file[]", os.path.basename(part), data)])
    errors = boxes(page, r"<(p|div) class='error'[^>]*>")
    messages = boxes(page, r"<(p|div) class='message'[^>]*>")
    return errors, messages


# --- phpMyAdmin ----------------------------------------------------------------------------------

def phpmyadmin_login(b, user, password):
    page = b.get("index.php")
    login = next((f for f in forms_of(page) if f.attrs.get("id") == "login_form"), None)
    if login is None:
        fail("phpMyAdmin shows no login form")
    page = b.post("index.php?route=/", with_values(login.fields, {"pma_username": user,
                                                               "pma_password": password}))
    if "logout" not in page.lower():
        fail("phpMyAdmin refused the login: " + "; ".join(boxes(page, r'<(div) class="alert alert-danger"[^>]*>')))
    return "index.php?route=/server/import"


def phpmyadmin_import(b, path, part, fk_checks):
    page = b.get(path)
    form = next((f for f in forms_of(page) if f.attrs.get("id") == "import_file_form"), None)
    if form is None:
        fail("phpMyAdmin shows no import form")
    fields = [(n, v) for n, v in form.fields if n != "fk_checks"]
    # The box and the hidden field before it, as a browser sends them: "0", then "1" if ticked.
    fields.append(("fk_checks", "0"))
    if fk_checks:
        fields.append(("fk_checks", "1"))
    # The form is sent by the page's script, which asks for an answer in JSON.
    fields = with_values(fields, {"format": "sql", "charset_of_file": "utf-8",
                                  "ajax_request": "true"})
    with open(part, "rb") as f:
        data = f.read()
    action = form.attrs.get("action", "index.php?route=/import")
    answer = b.post(html.unescape(action), fields, [("import_file", os.path.basename(part), data)])
    try:
        reply = json.loads(answer)
    except ValueError:
        return ["not JSON: " + text_of(answer)[:300]], []
    page = " ".join(str(reply.get(k, "")) for k in ("error", "message", "sql_query"))
    errors = boxes(page, r'<(div) class="alert alert-danger"[^>]*>')
    if not reply.get("success", False) and not errors:
        errors = [text_of(page)[:400] or "no success"]
    messages = boxes(page, r'<(div) class="alert alert-success"[^>]*>')
    return errors, messages


def main(argv):
    args = argv[1:]
    fk_checks = True
    if "--fk-checks" in args:
        i = args.index("--fk-checks")
        fk_checks = args[i + 1] == "on"
        del args[i:i + 2]
    pgsql, db = None, ""
    if "--pgsql" in args:
        i = args.index("--pgsql")
        pgsql = args[i + 1]
        del args[i:i + 2]
    if "--db" in args:
        i = args.index("--db")
        db = args[i + 1]
        del args[i:i + 2]
    if len(args) < 5 or args[0] not in ("adminer", "phpmyadmin"):
        print(__doc__, file=sys.stderr)
        return 2
    tool, url, user, password, parts = args[0], args[1], args[2], args[3], args[4:]
    b = Browser(url.rstrip("/") + "/")
    if tool == "adminer":
        path = adminer_login(b, user, password, pgsql, db)
    else:
        path = phpmyadmin_login(b, user, password)
    for part in parts:
        started = time.monotonic()
        if tool == "adminer":
            errors, messages = adminer_import(b, path, part)
        else:
            errors, messages = phpmyadmin_import(b, path, part, fk_checks)
        took = time.monotonic() - started
        name = os.path.basename(part)
        if errors or not messages:
            print(f"error {name} ({took:.1f} s): " + " | ".join(errors or ["no message"]))
            return 1
        print(f"ok {name} ({took:.1f} s): " + " | ".join(messages))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
