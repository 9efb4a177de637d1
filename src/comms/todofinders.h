#pragma once
// The finders of to-dos, all modal and working on the opener's tables:
//
//   seekwkmsg    "客戶待辦選擇視窗"     the number picker over wkmsg_sv
//   wkmsgsfmt    "待辦事項查詢視窗"     the number (answered whole, up to 20 bytes), or the first
//                                      filled of 建檔人員 (equal), 待辦主旨 and 待辦內容 (LIKE with
//                                      the typed % and _, bound), then always the result list
//   lookwkmsg    "待辦事項資料瀏覽視窗" the result list (cancel: 10 blanks)
//   lookwkmsgbrs "待辦事項記錄資料瀏覽" every to-do with the handler's name, five sorts (dates by
//                                      their shown text), quick find, the answer followed

namespace vm::comms {

void registerTodoFinders();

} // namespace vm::comms
