#!/usr/bin/python3
"""rtspurl against the spreadsheet program users have: a sheet made with openpyxl (typed cells, a
real date cell, accents, columns of the site's own) saved as CSV by LibreOffice Calc with the
filters Excel users pick, read by rtspurl; and rtspurl's CSV opened again in LibreOffice and read
back with openpyxl. Debian's python3 (python3-openpyxl) and libreoffice-calc-nogui, headless, with
a private profile. A LibreOffice that does not start fails the test.

Usage: spreadsheet_apps_test.py [EMULATOR...] RTSPURL
"""
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import openpyxl

COMMAND = sys.argv[1:]
# A cell as a message names it, "Aparelhos!E3: " or "'Lista 2'!E3: ": its row in group 1.
CELL_NAME = re.compile(rb"(?:[\w\x80-\xff]+|'(?:[^']|'')*')![A-Z]+([0-9]+): ")
SOFFICE = shutil.which("soffice") or "/usr/bin/soffice"

# LibreOffice's CSV filter tokens: field separator, text delimiter, character set, first line.
EXPORTS = [
    ("';' and Windows-1252, Excel's CSV in Portuguese", "59,34,1,1"),
    ("',' and UTF-8", "44,34,76,1"),
    ("tab and UTF-16, Excel's Unicode text", "9,34,65535,1"),
]

ROWS = [
    ["fabricante", "ip", "porta", "usuario", "canal", "local", "nome"],
    ["Genérico 1", "10.0.0.1", 554, "usuário", "1-2", "Portão", "Câmera da frente"],
    ["hikvision", "10.0.0.2", 8554, "admin", datetime.datetime(2026, 1, 16), "Garagem", "Fundos"],
    ["intelbras", "10.0.0.3", 554, "admin", 3, "Recepção", ""],
]


class LibreOffice:
    def __init__(self, work):
        self.work = work
        self.profile = "file://" + os.path.join(work, "profile")

    def convert(self, source, to, outdir, infilter=None):
        args = [SOFFICE, f"-env:UserInstallation={self.profile}", "--headless", "--norestore"]
        if infilter:
            args.append(f"--infilter={infilter}")
        done = subprocess.run(args + ["--convert-to", to, "--outdir", outdir, source],
                              capture_output=True, stdin=subprocess.DEVNULL, timeout=180)
        name = os.path.splitext(os.path.basename(source))[0] + "." + to.split(":")[0]
        result = os.path.join(outdir, name)
        if done.returncode != 0 or not os.path.exists(result):
            raise AssertionError(f"LibreOffice did not convert {source} to {to}: "
                                 f"{done.returncode} {done.stdout!r} {done.stderr!r}")
        return result


def rtspurl(*args, stdin=subprocess.DEVNULL):
    # The sheet's password column is left out: it comes from the environment, as users give it.
    return subprocess.run(COMMAND + list(args) + ["--senha-env", "SENHA", "--canal", "1"],
                          capture_output=True, stdin=stdin, timeout=120,
                          env=dict(os.environ, SENHA="s3nha"))


class SpreadsheetAppsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="planilhas-")
        cls.office = LibreOffice(cls.work)
        book = openpyxl.Workbook()
        sheet = book.active
        for row in ROWS:
            sheet.append(row)
        sheet.cell(row=3, column=5).number_format = "yyyy-mm-dd"
        cls.sheet = os.path.join(cls.work, "aparelhos.xlsx")
        book.save(cls.sheet)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_each_csv_libreoffice_saves_is_read_right(self):
        for name, tokens in EXPORTS:
            with self.subTest(export=name):
                outdir = os.path.join(self.work, tokens.replace(",", "-"))
                csv_file = self.office.convert(self.sheet,
                                               f"csv:Text - txt - csv (StarCalc):{tokens}", outdir)
                done = rtspurl("--csv", csv_file, "--formato", "json")
                err = done.stderr.decode("utf-8")
                # The date row is refused, the others give their addresses with their own columns.
                self.assertEqual(done.returncode, 1, err)
                self.assertIn("rtspurl: linha 3: o canal \"2026-01-16", err)
                self.assertIn("do intervalo \"1-16\"", err)
                records = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
                self.assertEqual([(r["url"], r["local"], r["nome"]) for r in records], [
                    ("rtsp://10.0.0.1:554/user=usuário&password=s3nha&channel=1&stream=0.sdp",
                     "Portão", "Câmera da frente"),
                    ("rtsp://10.0.0.1:554/user=usuário&password=s3nha&channel=2&stream=0.sdp",
                     "Portão", "Câmera da frente"),
                    ("rtsp://admin:s3nha@10.0.0.3:554/cam/realmonitor?channel=3&subtype=0",
                     "Recepção", ""),
                ])

    def test_an_ip_that_calc_read_as_a_number_refuses_its_row(self):
        # A list opened in Calc in Portuguese, German or Spanish: the dots of "192.168.100.200"
        # are read as thousands separators, and the CSV saved back holds 192168100200. The row
        # is refused with the cell and how to save it right; the others go on.
        source = os.path.join(self.work, "lista.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            f.write("fabricante;ip;porta;usuario\r\nhikvision;192.168.100.200;554;admin\r\n"
                    "hikvision;10.0.0.5;554;admin\r\n")
        for language, lcid in (("pt-BR", 1046), ("de-DE", 1031), ("es-ES", 3082)):
            with self.subTest(language=language):
                saved = self.office.convert(
                    source, "csv:Text - txt - csv (StarCalc):59,34,76,1",
                    os.path.join(self.work, "calc-" + language),
                    infilter=f"CSV:59,34,76,1,,{lcid}")
                with open(saved, encoding="utf-8") as f:
                    self.assertIn(";192168100200;", f.read())  # what Calc made of it
                done = rtspurl("--csv", saved)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout.decode("utf-8"),
                                 "rtsp://admin:s3nha@10.0.0.5:554/h264/ch1/main/av_stream\n")
                self.assertEqual(done.stderr.decode("utf-8"),
                                 "rtspurl: linha 2: o IP \"192168100200\" é um número, não um IP: "
                                 "a planilha tirou os pontos ao ler o IP como número; formate a "
                                 "coluna como texto e digite os IPs de novo; linha ignorada\n")

    def test_a_workbook_gives_what_the_csv_libreoffice_saves_of_it_gives(self):
        outdir = os.path.join(self.work, "pastas")
        csv_file = self.office.convert(self.sheet, "csv:Text - txt - csv (StarCalc):44,34,76,1",
                                       os.path.join(self.work, "como-csv"))
        expected = rtspurl("--csv", csv_file, "--formato", "json")
        self.assertEqual(expected.returncode, 1, expected.stderr)
        ods = self.office.convert(self.sheet, "ods", outdir)
        books = [self.sheet, ods,
                 self.office.convert(ods, "xlsx:Calc MS Excel 2007 XML",
                                     os.path.join(self.work, "do-calc"))]
        for book in books:
            # Given by name, and piped in.
            for args, source in [(["--csv", book], os.devnull), (["--csv", "-"], book)]:
                with self.subTest(book=os.path.relpath(book, self.work), args=args[1:]), \
                        open(source, "rb") as stdin:
                    done = rtspurl(*args, "--formato", "json", stdin=stdin)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertEqual(done.stdout, expected.stdout)
                    # The same words, the workbook's naming the cell where the CSV's name the
                    # row.
                    self.assertIn(b"rtspurl: Sheet!E3: o canal", done.stderr)
                    self.assertEqual(CELL_NAME.sub(rb"linha \1: ", done.stderr), expected.stderr)

    def test_what_openpyxl_writes_gives_the_records_calc_saves_of_it(self):
        # Dates in the channel column by Excel's own formats, a Mac's 1904 dates, a hidden row,
        # merged cells, a number kept as a float, title rows above the header.
        for epoch in ("1900", "1904"):
            with self.subTest(dates=epoch):
                book = openpyxl.Workbook()
                if epoch == "1904":
                    book.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
                sheet = book.active
                sheet.title = "Câmeras da obra"
                sheet.append(["Inventário"])
                sheet.append(ROWS[0])
                sheet.append(["intelbras", "10.0.0.4", 554.0, "admin", 5, "Portão", "Frente"])
                sheet.append(["hikvision", "10.0.0.5", 554, "admin",
                              datetime.datetime(2026, 1, 16), "Garagem", "Rampa"])
                sheet.cell(row=4, column=5).number_format = "d-mmm"
                sheet.append(["hikvision", "10.0.0.6", 554, "admin",
                              datetime.datetime(2026, 4, 1), "Garagem", "Saída"])
                sheet.cell(row=5, column=5).number_format = "dd/mm/yyyy"
                sheet.append(["intelbras", "10.0.0.7", 8554, "admin", "2", "", "Oculta"])
                sheet.row_dimensions[6].hidden = True
                sheet.append(["intelbras", "10.0.0.8", 554, "admin", 1, "", "Junta"])
                sheet.merge_cells("F6:F7")
                source = os.path.join(self.work, f"openpyxl-{epoch}.xlsx")
                book.save(source)
                csv_file = self.office.convert(source, "csv:Text - txt - csv (StarCalc):44,34,76,1",
                                               os.path.join(self.work, f"openpyxl-{epoch}-csv"))
                with open(csv_file, encoding="utf-8") as f:
                    without_title = f.read().split("\n", 1)[1]
                with open(csv_file, "w", encoding="utf-8") as f:
                    f.write(without_title)
                from_csv = rtspurl("--csv", csv_file, "--formato", "json")
                from_book = rtspurl("--csv", source, "--formato", "json")
                self.assertEqual(from_book.returncode, 1, from_book.stderr)
                self.assertEqual(from_book.stdout, from_csv.stdout)
                records = [json.loads(line) for line in from_book.stdout.decode().splitlines()]
                self.assertEqual([r["nome"] for r in records], ["Frente", "Oculta", "Junta"])
                err = from_book.stderr.decode("utf-8")
                self.assertIn("o cabeçalho é a linha 2 da aba \"Câmeras da obra\"", err)
                self.assertIn("'Câmeras da obra'!E4: o canal \"2026-01-16\"", err)
                self.assertIn("intervalo \"1-16\"", err)
                self.assertIn("1 linha oculta", err)
                # The second such row only counted, with the first, at the end; Calc's CSV says
                # the same rows were dates, one row up without the title.
                self.assertIn("\nrtspurl: o canal é uma data que a planilha fez de um intervalo: "
                              "2 linhas ignoradas (4 e 5)\n", err)
                self.assertIn("\nrtspurl: o canal é uma data que a planilha fez de um intervalo: "
                              "2 linhas ignoradas (3 e 4)\n", from_csv.stderr.decode("utf-8"))

    def test_the_example_workbooks_hold_the_example_list(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "exemplos")
        done = [rtspurl("--csv", os.path.join(examples, "aparelhos." + kind), "--formato", "json")
                for kind in ("csv", "xlsx", "ods")]
        for d in done:
            self.assertEqual(d.returncode, 0, d.stderr)
            self.assertEqual(d.stderr, b"")
        self.assertGreater(len(done[0].stdout.splitlines()), 3)
        self.assertEqual(done[1].stdout, done[0].stdout)
        self.assertEqual(done[2].stdout, done[0].stdout)

    def test_an_old_or_protected_workbook_is_named_with_how_to_save_it(self):
        outdir = os.path.join(self.work, "antigas")
        xls = self.office.convert(self.sheet, "xls:MS Excel 97", outdir)
        for args, source, named in [(["--csv", xls], os.devnull, f"\"{xls}\""),
                                    (["--csv", "-"], xls, "a entrada")]:
            with self.subTest(args=args), open(source, "rb") as stdin:
                done = rtspurl(*args, stdin=stdin)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.decode("utf-8").splitlines()[0],
                                 f"rtspurl: {named} é uma planilha do Excel antigo (.xls), que não "
                                 "é lida: salve-a como .xlsx (Arquivo > Salvar como > Pasta de "
                                 "Trabalho do Excel) ou como CSV UTF-8")

    def test_rtspurls_csv_opens_in_libreoffice_as_text(self):
        source = os.path.join(self.work, "entrada.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            f.write("fabricante,ip,usuario,local\r\nhikvision,h,=1+1,+55 11 ação\r\n")
        for args, separator, formulas in [
                (["--separador", ";", "--bom"], "59", 0),  # for spreadsheets: no formula runs
                ([], "44", 1),  # exact, for programs: LibreOffice runs the formula
        ]:
            with self.subTest(args=args):
                done = rtspurl("--csv", source, "--formato", "csv", *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                written = os.path.join(self.work, "saida.csv")
                with open(written, "wb") as f:
                    f.write(done.stdout)
                book = openpyxl.load_workbook(self.office.convert(
                    written, "xlsx", os.path.join(self.work, "de-volta"),
                    infilter=f"CSV:{separator},34,76,1"))
                cells = list(book.active.iter_rows(values_only=False))
                self.assertEqual([c.value for c in cells[0]],
                                 ["fabricante", "ip", "usuario", "local", "url"])
                self.assertEqual(cells[1][0].value, "Hikvision")
                self.assertIn("ação", cells[1][3].value)
                self.assertEqual(sum(c.data_type == "f" for row in cells for c in row), formulas)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
