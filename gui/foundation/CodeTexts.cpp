// The status and event texts the desktop program shows (the event texts are
// each family's own). Held in UTF-8 (the
// local 8-bit code page here) and handed out as such.
#include <map>
#include <string>

#include "DeviceRegistry.h"
#include "DeviceTypes.h"

namespace {

// Built once, on the first call, as a function-local static; the negative codes form two runs, -1
// to -18 and -1001 to -1048, and any other code is missing from the map.
const std::map<int, const char*>& errorTexts() {
    static const std::map<int, const char*> texts = {
        {-1, "无效句柄"},
        {-2, "无效类型"},
        {-3, "连接超时"},
        {-4, "响应超时"},
        {-5, "响应命令不匹配"},
        {-6, "响应解码失败"},
        {-7, "请求编码失败"},
        {-8, "请求发送失败"},
        {-9, "文件打开失败"},
        {-10, "升级停止"},
        {-11, "socket创建失败"},
        {-12, "导出停止"},
        {-13, "导入停止"},
        {-14, "文件解析错误"},
        {-15, "socket未连接,网络环境异常"},
        {-16, "网络地址转换失败"},
        {-17, "响应长度不匹配"},
        {-18, "未知错误"},
        {-1001, "一般性错误，不归类到具体错误类型"},
        {-1002, "版本不一致"},
        {-1003, "设备类型不一致"},
        {-1004, "命令无效"},
        {-1005, "数据长度不匹配"},
        {-1006, "参数无效"},
        {-1007, "用户或密码错误"},
        {-1008, "不存在"},
        {-1009, "存储已满，添加数据时，该类型记录的条数已达到最大值"},
        {-1010, "尚未登录连接，除登录连接验证外的操作返回该错误"},
        {-1011, "内存不足"},
        {-1012, "升级中"},
        {-1013, "达到最大客户端连接"},
        {-1014, "门编号错误"},
        {-1015, "工作模式错误"},
        {-1016, "卡号错误"},
        {-1017, "MAC地址无效"},
        {-1018, "端口无效"},
        {-1019, "IP版本无效,IPV4\\IPV6"},
        {-1020, "IP不合法"},
        {-1021, "子网掩码错误"},
        {-1022, "网关不合法"},
        {-1023, "IP和网关不在同一个网段"},
        {-1024, "事件连接最大数"},
        {-1025, "登录密码不符合复杂口令要求"},
        {-1026, "设备未激活"},
        {-1027, "与绑定的ip/mac不匹配"},
        {-1028, "达到最大用户数"},
        {-1029, "用户不存在"},
        {-1030, "无权限"},
        {-1031, "不允许"},
        {-1032, "超过最大卡组数"},
        {-1033, "传感器离线"},
        {-1034, "IP重复"},
        {-1035, "MAC重复"},
        {-1036, "用户名重复"},
        {-1037, "升级校验和错误"},
        {-1038, "升级设备类型错误"},
        {-1039, "SD卡错误"},
        {-1040, "RS485口无效"},
        {-1041, "设备类型无效"},
        {-1042, "配置不一致"},
        {-1043, "寄存器数量无效"},
        {-1044, "通道号无效"},
        {-1045, "上阈值小于下阈值无效"},
        {-1046, "上下阈值相等无效"},
        {-1047, "报警回差无效"},
        {-1048, "阈值类型无效"},
    };
    return texts;
}

// Each family's texts of its event codes, found through the list.
const std::map<int, const char*>& eventTexts() {
    // An immediately invoked lambda fills the map once, on first use, from every family's list of
    // texts.
    static const std::map<int, const char*> texts = [] {
        std::map<int, const char*> all;
        tsl::ForEachFamily([&](auto family) {
            // The walk passes a value whose type carries the family as ::value, read back as a
            // constant so it can serve as a template argument.
            constexpr Family F = decltype(family)::value;
            // if constexpr drops the loop for families without pushed events, so they need no
            // texts member, and a zero-length texts array adds nothing; emplace keeps the first
            // text of a code, and since FSU and UIT carry the same monitoring texts, each of their
            // codes appears once.
            if constexpr (kPushesEvents<F>)
                for (const EventCodeText& t : EventsOf<F>::texts) all.emplace(t.code, t.text);
        });
        return all;
    }();
    return texts;
}

}  // namespace

std::string DeviceRegistry::errorText(int code) {
    const auto& texts = errorTexts();
    auto it = texts.find(code);
    // An unknown status shows as the fixed text UNKNOWN ERROR.
    return it == texts.end() ? std::string("UNKNOWN ERROR") : std::string(it->second);
}

std::string DeviceRegistry::eventText(int code) {
    const auto& texts = eventTexts();
    auto it = texts.find(code);
    // An unknown event code shows as its number instead: 3000 becomes the text 3000.
    return it == texts.end() ? std::to_string(code) : std::string(it->second);
}
