# Makes the spreadsheet and broken-file fixtures of the customer import tests (run once with
# python3-xlwt; the files are kept in the tree so the tests need no Python).
import datetime
import io
import zipfile
import xlwt

ROWS = [
    ("A001", "王小明", 3, datetime.date(1980, 5, 17)),
    ("A002", "李美華", 12, datetime.date(2001, 12, 1)),
]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("客戶")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for r, row in enumerate(ROWS):
    for c, value in enumerate(row):
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, date_style)
        else:
            sheet.write(r, c, value)
book.save("customers.xls")

# A truncated .xls: the first part of the good one.
with open("customers.xls", "rb") as f:
    good = f.read()
with open("truncated.xls", "wb") as f:
    f.write(good[: len(good) // 3])

# A zip workbook whose sheet XML breaks off in the middle of a row.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w") as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
               '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
               '</Types>')
    z.writestr("_rels/.rels",
               '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
               '</Relationships>')
    z.writestr("xl/workbook.xml",
               '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
               'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
               '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels",
               '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
               '</Relationships>')
    z.writestr("xl/worksheets/sheet1.xml",
               '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
               '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>B001</t></is></c></row><row r="2"><c r="A2" t="inl')
with open("brokensheet.xlsx", "wb") as f:
    f.write(buf.getvalue())

# A CSV whose quote never ends, and binary junk named .TXT.
with open("unterminated.csv", "wb") as f:
    f.write('ctmno,ctmname\r\nC001,"王小明\r\nC002,李美華\r\n'.encode("utf-8"))
with open("junk.txt", "wb") as f:
    f.write(bytes((i * 37 + 11) % 256 for i in range(600)))
