# Makes sample.xls, the .xls fixture of the sheet reader tests (run once with python3-xlwt;
# the file is kept in the tree so the tests need no Python).
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("客戶")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
rows = [
    ("編號", "姓名", "金額", "生日"),
    ("C001", "王小明", 1200.5, datetime.date(1980, 5, 17)),
    ("C002", "李美華", 36, datetime.date(2001, 12, 1)),
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, date_style)
        else:
            sheet.write(r, c, value)
book.add_sheet("第二頁").write(0, 0, "x")
book.save("sample.xls")
