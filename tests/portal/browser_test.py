#!/usr/bin/python3
"""The supplier portal in a real headless Chromium, beside the application server over the
same SQLite store: a supplier logs in, answers and accepts an order, and the buyer's
GetPedColeta/GetItemPedCol show the answer; a refused order; an expired order read-only;
another supplier's order by its address (404, nothing shown); a form sent without its token
(refused); a login flood (throttled); a 375 px wide window where the item form is usable (no
horizontal scrolling, checked on the page and on its screenshot).

Every process it starts (portal, server, chromedriver and its browser) is stopped by its id.
Exits 77 (skipped) when chromium, chromedriver or selenium is not installed.

  browser_test.py --portal EXE --server EXE --store-tool EXE [--screenshot FILE]
"""
import argparse
import datetime
import json
import os
import re
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
SERVER_NAME = "Sup03600.rdmCtrlPedColeta"
LOGIN, PASSWORD = "fornecedor-teste", "senha-do-fornecedor-1"
BUYER_PASSWORD = "senha-do-comprador-1"

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def start(cmd, env=None):
    """Starts a process whose first stderr lines name its port; gives (process, port)."""
    log = tempfile.TemporaryFile(mode="w+")
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=log, env=env)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        log.seek(0)
        m = re.search(r"http://127\.0\.0\.1:(\d+)", log.read())
        if m:
            return p, int(m.group(1))
        if p.poll() is not None:
            break
        time.sleep(0.05)  # polling a log file for the first line; no assertion depends on it
    log.seek(0)
    raise RuntimeError("%s did not start: %s" % (cmd[0], log.read()))


def stop(p):
    if p and p.poll() is None:
        os.kill(p.pid, signal.SIGTERM)
        try:
            p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.kill(p.pid, signal.SIGKILL)
            p.wait()


class Db:
    """The test's own look at the store: SQLite through its module, PostgreSQL through psql (values
    passed as psql variables, never pasted into the text)."""

    def __init__(self, store):
        self.pg = store if store.startswith("host=") else None
        self.sqlite = None if self.pg else store

    def execute(self, sql, params=()):
        if self.sqlite:
            con = sqlite3.connect(self.sqlite)
            try:
                rows = con.execute(sql, params).fetchall()
                con.commit()
                return rows
            finally:
                con.close()
        parts = sql.split("?")
        text = parts[0] + "".join(":'p%d'%s" % (i, part) for i, part in enumerate(parts[1:]))
        cmd = ["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", self.pg]
        for i, v in enumerate(params):
            cmd += ["-v", "p%d=%s" % (i, v)]
        out = subprocess.run(cmd, input=text + ";\n", text=True, capture_output=True, check=True).stdout
        return [tuple(line.split("|")) for line in out.splitlines() if line]


def store_args(store):
    return ["--sqlite", store] if not store.startswith("host=") else ["--pg", store]


def prepare_store(tool, store, env):
    subprocess.run([tool, "--init", "--demo"] + store_args(store), check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    db = Db(store)
    forn = db.execute("SELECT CDFORNECED FROM PEDCOLETA GROUP BY CDFORNECED HAVING COUNT(*) >= 4 "
                      "ORDER BY CDFORNECED LIMIT 1")[0][0]
    orders = db.execute("SELECT CDFILIAL, NRPEDCOLETA, CDREGIAO, NRPEDIDOCOL FROM PEDCOLETA WHERE CDFORNECED = ? "
                        "ORDER BY NRPEDCOLETA DESC LIMIT 5", (forn,))
    other = db.execute("SELECT CDFILIAL, NRPEDCOLETA, CDREGIAO FROM PEDCOLETA WHERE CDFORNECED <> ? LIMIT 1",
                       (forn,))[0]
    now = datetime.datetime.now()
    later = (now + datetime.timedelta(days=2)).strftime("%Y-%m-%d 18:00:00")
    earlier = (now - datetime.timedelta(days=1)).strftime("%Y-%m-%d 18:00:00")
    # Orders waiting for the supplier's answer (as the buyer returns them), and one past its expiry.
    for (f, n, r, _), expiry in zip(orders, [later, later, earlier, later, earlier]):
        db.execute("DELETE FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ?", (f, n, forn))
        db.execute("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'NN', DTEXPIRAPEDCOL = ? WHERE CDFILIAL = ? AND "
                   "NRPEDCOLETA = ? AND CDFORNECED = ?", (expiry, f, n, forn))
        db.execute("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0, QTDISPPRODMARC = 0, IDITPEDPRIONEG = 'N' WHERE "
                   "CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ?", (f, n, forn))
    # The cycle's order goes into no definitive price list (its quotation would be refused).
    f, n = orders[4][0], orders[4][1]
    for table in ("ITLISTAPRECO", "HISTLISTAPRECO"):
        db.execute("DELETE FROM %s WHERE CDFILIAL = ? AND NRLISTAPRECO IN (SELECT L.NRLISTAPRECO FROM LISTAPRECO L "
                   "JOIN PEDCOLETA P ON P.CDFILIAL = L.CDFILIAL AND P.DTINIVALPEDCOL = L.DTINIVALLISPR AND "
                   "P.DTFINVALPEDCOL = L.DTFINVALLISPR WHERE P.CDFILIAL = ? AND P.NRPEDCOLETA = ? AND "
                   "P.CDFORNECED = ?)" % table, (f, f, n, forn))
    db.execute("DELETE FROM LISTAPRECO WHERE CDFILIAL = ? AND EXISTS (SELECT 1 FROM PEDCOLETA P WHERE "
               "P.CDFILIAL = LISTAPRECO.CDFILIAL AND P.DTINIVALPEDCOL = LISTAPRECO.DTINIVALLISPR AND "
               "P.DTFINVALPEDCOL = LISTAPRECO.DTFINVALLISPR AND P.NRPEDCOLETA = ? AND P.CDFORNECED = ?)",
               (f, n, forn))
    r = subprocess.run([tool, "--fornecedor", forn, "--login", LOGIN] + store_args(store),
                       input=PASSWORD + "\n", text=True, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError(r.stderr)
    return forn, orders, other, db


class Buyer:
    """The buyer's side over the application server's protocol."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.token = self.post("/login", {"operador": "DEMO", "senha": BUYER_PASSWORD})["token"]

    def post(self, path, body):
        req = urllib.request.Request(self.base + path, data=json.dumps(body).encode(), method="POST")
        if getattr(self, "token", None):
            req.add_header("Authorization", "Bearer " + self.token)
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read())

    def call(self, method, *args):
        r = self.post("/call", {"server": SERVER_NAME, "method": method, "args": list(args)})
        return r["result"]

    @staticmethod
    def s(v):
        return {"type": "string", "value": v}

    def orders(self):
        day = datetime.date.today()
        ini = (day - datetime.timedelta(days=120)).isoformat() + "T00:00:00.000"
        fin = (day + datetime.timedelta(days=30)).isoformat() + "T00:00:00.000"
        s = self.s
        result = self.call("GetPedColeta", s("T"), s("T"), s("T"), s("T"), {"type": "datetime", "value": ini},
                           {"type": "datetime", "value": fin}, s("GN"), s("_A_R_N_S"), s("T"), s("T"), s("T"),
                           s(""), s(""), s("_SA_SR_SN_NA_SA_NR_SR_NN_SN"))
        packet = result["value"][0]["value"]
        names = [f["name"] for f in packet["fields"]]
        return [dict(zip(names, row)) for row in packet["rows"]]

    def situation(self, forn, numero):
        for o in self.orders():
            if o["CDFORNECED"] == forn and o["NRPEDCOLETA"] == numero:
                return o["IDSITUPEDCOLETA"]
        return None

    def items(self, f, n, forn, r, p):
        s = self.s
        packet = self.call("GetItemPedCol", s(f), s(n), s(forn), s(r), s(p), s(""), s(""), s("_A_R_N_S"))["value"]
        names = [x["name"] for x in packet["fields"]]
        return [dict(zip(names, row)) for row in packet["rows"]]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--portal", required=True)
    ap.add_argument("--server", required=True)
    ap.add_argument("--store-tool", required=True)
    ap.add_argument("--screenshot")
    ap.add_argument("--pg-conninfo-file", help="run on a fresh database of this PostgreSQL cluster")
    a = ap.parse_args()
    for exe in (CHROMIUM, DRIVER):
        if not os.access(exe, os.X_OK):
            print("skipped: %s is not installed (scripts/bootstrap installs chromium and chromium-driver)" % exe)
            return SKIP
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        print("skipped: python3-selenium is not installed (scripts/bootstrap installs it)")
        return SKIP

    tmp = tempfile.TemporaryDirectory()
    env = dict(os.environ, SUP_DEMO_PASSWORD=BUYER_PASSWORD)
    store = os.path.join(tmp.name, "store.sqlite")
    pg_admin = pg_name = None
    if a.pg_conninfo_file:
        try:
            with open(a.pg_conninfo_file) as f:
                pg_admin = f.readline().strip()
        except OSError:
            pg_admin = ""
        if not pg_admin:
            print("skipped: no PostgreSQL test cluster (the pg fixture did not run)")
            return SKIP
        pg_name = "portal_browser_%d" % os.getpid()
        subprocess.run(["psql", "-X", "-q", pg_admin, "-c", "CREATE DATABASE " + pg_name], check=True)
        store = re.sub(r"dbname=\S+", "dbname=" + pg_name, pg_admin)
    portal = server = driver = service = None
    try:
        forn, orders, other, db = prepare_store(a.store_tool, store, env)
        accept, refuse, expired, narrow, cycle = orders
        portal, pport = start([a.portal] + store_args(store) + ["--port", "0"], env)
        server, sport = start([a.server] + store_args(store) + ["--port", "0"], env)
        base = "http://127.0.0.1:%d" % pport
        opts = webdriver.ChromeOptions()
        opts.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1200,900", "--user-data-dir=" + os.path.join(tmp.name, "chromium"),
                    "--lang=pt-BR", "--hide-scrollbars"):
            opts.add_argument(arg)
        # chromedriver's port is picked free and then bound by chromedriver: another test may take
        # it in between, so a refused start is tried once more on a new port.
        for attempt in (1, 2):
            service = Service(DRIVER, log_path=os.path.join(tmp.name, "chromedriver.log"))
            try:
                driver = webdriver.Chrome(service=service, options=opts)
                break
            except WebDriverException:
                if service.process and service.process.poll() is None:
                    os.kill(service.process.pid, signal.SIGTERM)
                    service.process.wait(timeout=20)
                if attempt == 2:
                    raise
        driver.set_page_load_timeout(30)
        wait = WebDriverWait(driver, 15)

        def submit(button):
            # Waits for the page the form leads to, not for time.
            old = driver.find_element(By.TAG_NAME, "html")
            button.click()

            def gone(_):
                # This chromedriver reports a node of a page that was left either as stale or as
                # "does not belong to the document": both mean the next page is there.
                try:
                    old.is_enabled()
                    return False
                except WebDriverException:
                    return True

            wait.until(gone)

        def page_text():
            return driver.find_element(By.TAG_NAME, "body").text

        def log_in(login, password):
            driver.get(base + "/entrar")
            driver.find_element(By.ID, "login").send_keys(login)
            driver.find_element(By.ID, "senha").send_keys(password)
            submit(driver.find_element(By.ID, "entrar"))

        def order_url(o):
            return "%s/pedidos/%s/%s/%s" % (base, o[0], o[1], o[2])

        # A login flood is throttled (an unknown login: the real ones stay usable).
        statuses = []
        for i in range(6):
            log_in("ninguem", "errada-%d" % i)
            statuses.append(page_text())
        check("Login ou senha inválidos." in statuses[0], "a wrong login gets the generic text")
        check("Tentativas de entrada inválidas demais" in statuses[-1], "a login flood is throttled")

        # Log in; the list shows the open orders first.
        log_in(LOGIN, PASSWORD)
        check(driver.current_url.endswith("/pedidos"), "logged in, on the order list")
        first = driver.find_element(By.CSS_SELECTOR, "ul.pedidos li")
        check("aberto" in first.get_attribute("class"), "the first order of the list is open")

        # Answer the first order with prices and quantities, and accept it.
        driver.get(order_url(accept))
        n = int(driver.find_element(By.NAME, "itens").get_attribute("value"))
        prices = {}
        for i in range(n):
            product = driver.find_element(By.NAME, "produto_%d" % i).get_attribute("value")
            price = "1.%03d,%05d" % (i, 12345 + i)
            prices[product] = (1000 + i + (12345 + i) / 100000.0, float(i + 3))
            driver.find_element(By.ID, "preco_%d" % i).send_keys(price)
            driver.find_element(By.ID, "qtd_%d" % i).send_keys(str(i + 3))
        total = driver.find_element(By.ID, "total").text
        check(total not in ("", "—"), "the total follows the typing (%s)" % total)
        if a.screenshot:
            driver.set_window_size(1000, 1150)
            driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
            driver.save_screenshot(a.screenshot)
        submit(driver.find_element(By.ID, "aceitar"))
        check("Pedido aceito" in page_text(), "the accept is confirmed on the page")
        check(driver.find_element(By.ID, "situacao").text == "Aceito", "the order shows Aceito")

        buyer = Buyer(sport)
        check(buyer.situation(forn, accept[1]) == "NA", "GetPedColeta gives the buyer NA (Aceito)")
        items = buyer.items(accept[0], accept[1], forn, accept[2], accept[3])
        check(len(items) == n, "GetItemPedCol gives every item")
        check(all(abs(it["VRITEMPEDCOL"] - prices[it["CDPRODUTO"]][0]) < 1e-9 and
                  it["QTDISPPRODMARC"] == prices[it["CDPRODUTO"]][1] for it in items),
              "GetItemPedCol gives the supplier's prices and quantities")

        # Refuse another.
        driver.get(order_url(refuse))
        submit(driver.find_element(By.ID, "recusar"))
        check(driver.find_element(By.ID, "situacao").text == "Recusado", "the refused order shows Recusado")
        check(buyer.situation(forn, refuse[1]) == "NR", "GetPedColeta gives the buyer NR (Recusado)")

        # An expired order is read-only with its reason.
        driver.get(order_url(expired))
        check("O prazo de resposta deste pedido terminou" in page_text(), "an expired order says why it is closed")
        check(not driver.find_elements(By.CSS_SELECTOR, "input[name^=preco_]"), "an expired order has no fields")

        # Another supplier's order by its address: 404, nothing of it shown.
        driver.get("%s/pedidos/%s/%s/%s" % (base, other[0], other[1], other[2]))
        text = page_text()
        check("Página não encontrada" in text and other[1] not in text, "another supplier's order is not found")

        # A form sent without its token is refused, and writes nothing.
        driver.get(order_url(narrow))
        driver.find_element(By.ID, "preco_0").send_keys("9,99")
        driver.execute_script("document.querySelector('form.resposta input[name=csrf]').remove()")
        submit(driver.find_element(By.ID, "salvar"))
        check("Formulário recusado" in page_text(), "a form without its token is refused")
        narrow_items = buyer.items(narrow[0], narrow[1], forn, narrow[2], narrow[3])
        check(all(it["VRITEMPEDCOL"] == 0 for it in narrow_items), "the refused form wrote nothing")

        # The whole cycle: the buyer returns an order, the supplier answers it here, the buyer lists
        # it, equalizes it and generates its quotation.
        key_fields = [{"name": "CDFILIAL", "type": "string", "size": 4},
                      {"name": "NRPEDCOLETA", "type": "string", "size": 10},
                      {"name": "CDFORNECED", "type": "string", "size": 21},
                      {"name": "CDREGIAO", "type": "string", "size": 3},
                      {"name": "IDMARCADO", "type": "fixed", "size": 1}]
        key = [cycle[0], cycle[1], forn, cycle[2]]
        expiry = (datetime.datetime.now() + datetime.timedelta(days=3)).strftime("%Y-%m-%dT18:00:00.000")
        returned = buyer.call("SetRetSituNRece",
                              {"type": "packet", "value": {"fields": key_fields, "rows": [key + ["N"], key + ["S"]],
                                                           "kinds": ["original", "modified"]}},
                              {"type": "datetime", "value": expiry})
        told = returned["value"][0]["value"]["rows"]
        check(any(r[2] == forn for r in told), "the return names the supplier to tell")
        check(buyer.situation(forn, cycle[1]) in ("NN", "SN"), "the returned order is not received")
        log_in(LOGIN, PASSWORD)
        driver.get(order_url(cycle))
        n = int(driver.find_element(By.NAME, "itens").get_attribute("value"))
        cycle_prices = {}
        for i in range(n):
            product = driver.find_element(By.NAME, "produto_%d" % i).get_attribute("value")
            cycle_prices[product] = 20 + i + 0.5
            driver.find_element(By.ID, "preco_%d" % i).send_keys("%d,5" % (20 + i))
            driver.find_element(By.ID, "qtd_%d" % i).send_keys("100")
        submit(driver.find_element(By.ID, "aceitar"))
        check("Pedido aceito" in page_text(), "the returned order is answered and accepted")
        check(buyer.situation(forn, cycle[1]) in ("NA", "SA"), "the buyer's list shows it accepted")
        analysis = buyer.call("GetStringList",
                              {"type": "packet", "value": {"fields": key_fields, "rows": [key + ["S"]]}},
                              Buyer.s("S"))["value"]
        names = [f["name"] for f in analysis["fields"]]
        rows = [dict(zip(names, r)) for r in analysis["rows"]]
        priced = {r["CDPRODITMAP"]: r["PRECOUNIT"] for r in rows if r["TIPO"] == "1PREÇO" and r["CDPRODITMAP"]}
        check(priced and all(abs(priced.get(p, -1) - v) < 1e-9 for p, v in cycle_prices.items()),
              "the equalization shows the supplier's prices")
        answer = buyer.call("SetGravaCotWeb", Buyer.s(cycle[0]), Buyer.s(cycle[1]), Buyer.s(cycle[2]), Buyer.s(forn),
                            {"type": "integer", "value": 1}, {"type": "integer", "value": 2}, Buyer.s("N"),
                            Buyer.s("P"))
        # Every item was priced with a quantity: only a blocked product may be left out.
        left = db.execute("SELECT IDMOTIVOINCONS FROM INCONSCOTPED WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                          "CDFORNECED = ?", (cycle[0], cycle[1], forn))
        check(answer["value"] in ("N", "S") and all(r[0] == "B" for r in left),
              "the quotation is generated (%s; left out: %s)" % (answer["value"], [r[0] for r in left]))
        quoted = db.execute("SELECT CDPRODUTO, VRCOLEPRECO FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = ? "
                            "AND CDFORNECED = ?", (cycle[0], cycle[1], forn))
        check(quoted and len(quoted) + len(left) == n and
              all(abs(float(v) - cycle_prices[p]) < 1e-9 for p, v in quoted),
              "the quotation holds the supplier's prices")
        driver.get(order_url(cycle))
        check("O comprador já gerou a cotação deste pedido" in page_text(), "the quoted order is read-only")

        # A phone-width window: no horizontal scrolling, and the form works.
        driver.set_window_size(375, 812)
        driver.get(order_url(narrow))
        width = driver.execute_script("return window.innerWidth")
        scroll = driver.execute_script("return document.documentElement.scrollWidth")
        check(width <= 375 and scroll <= width, "375 px: the page is no wider than the window (%d <= %d)" % (scroll, width))
        widest = driver.execute_script(
            "return Math.max(...Array.from(document.querySelectorAll('input,button,label,p,li'))"
            ".map(e => e.getBoundingClientRect().right))")
        check(widest <= width + 0.5, "375 px: every field and button lies inside the window (%.1f)" % widest)
        shot = os.path.join(tmp.name, "narrow.png")
        driver.save_screenshot(shot)
        w, _ = png_size(shot)
        check(w <= 375 * 2, "375 px: the screenshot is a phone's width (%d px)" % w)
        field = driver.find_element(By.ID, "preco_0")
        field.send_keys("2,5")
        submit(driver.find_element(By.ID, "salvar"))
        check("Rascunho gravado" in page_text(), "375 px: the draft is saved from the phone-width form")
    finally:
        if driver:
            driver.quit()
        if service and service.process and service.process.poll() is None:
            os.kill(service.process.pid, signal.SIGTERM)
            service.process.wait(timeout=20)
        stop(server)
        stop(portal)
        if pg_name:
            subprocess.run(["psql", "-X", "-q", pg_admin, "-c", "DROP DATABASE IF EXISTS " + pg_name])
        tmp.cleanup()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
