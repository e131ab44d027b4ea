#pragma once
// The fixed texts the responder answers with. They are sent to chat users
// byte for byte, so they live in one place.

inline constexpr const char* seedKey = "hello bot";
inline constexpr const char* seedValue = "我在";

inline constexpr const char* setAcceptedReply = "指令添加/设置成功";
inline constexpr const char* setRefusedReply = "指令添加/设置失败 输入不合法";
inline constexpr const char* removeAcceptedReply = "指令删除成功";
inline constexpr const char* removeMissingReply = "指令删除失败 指令不存在";
inline constexpr const char* removeRefusedReply = "指令删除失败 输入不合法";
inline constexpr const char* unknownCommandReply = "不存在的指令";
inline constexpr const char* listInterimNotice = "请稍后...";
