#pragma once
// The finders of service messages, all modal and working on the opener's tables:
//
//   seeksvevent "留言資料查詢視窗"   the number picker over svevent_sv
//   svevsfmt    "留言記錄查詢視窗"   one criterion (number, customer code, name or phone contained,
//                                    case-sensitive, bound) and then always the result list
//   looksvev    "留言記錄資料瀏覽視窗" the result list (cancel: 10 blanks)
//   looksvevbrs "留言記錄資料瀏覽"   every message, five sorts (dates by their shown text), quick
//                                    find, the answer so far followed (cancel: an empty text)
//   looksvev1   "歷史客服記錄瀏覽視窗" a customer's messages as the opener listed them; no result

namespace vm::comms {

void registerMessageFinders();

} // namespace vm::comms
