#include "class_file.h"

#include "diagnostics.h"
#include "replace_file.h"
#include "system.h"

namespace {

bool put(std::FILE* out, const char* text) { return std::fputs(text, out) >= 0; }

bool put_each(std::FILE* out, const char* format, const NameList& names) {
  for (const std::string& name : names) {
    if (std::fprintf(out, format, name.c_str(), name.c_str()) < 0) return false;
  }
  return true;
}

}  // namespace

bool write_class_text(std::FILE* out, const NameList& picture_names, const NameList& sound_names) {
  return put(out, "package  { \n ") &&
         put(out, "import flash.utils.Dictionary;  \n ") &&
         put(out, "import flash.media.Sound;  \n ") &&
         put(out, " public class xData {  \n \n") &&
         put(out, "\n") &&
         put_each(out, "   [Embed(source = \"data/%s.png\")] private static var embed_%s:Class; \n",
                  picture_names) &&
         put(out, "\n") &&
         put_each(out, "   [Embed(source = \"data/%s.mp3\")] private static var embed_%s:Class; \n",
                  sound_names) &&
         put(out, "\n") &&
         put(out, "  public static function loadPic(dict:Dictionary):void { \n") &&
         put_each(out, "   dict[\"%s\"] = (new embed_%s).bitmapData; \n", picture_names) &&
         put(out, "  }//loadpic \n\n") &&
         put(out, "  public static function loadSnd(dict:Dictionary):void { \n") &&
         put_each(out, "   dict[\"%s\"] = (new embed_%s) as Sound; \n", sound_names) &&
         put(out, "  }//loadsnd \n\n") &&
         put(out, "\n }//classend \n") &&
         put(out, "}//package \n");
}

bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names) {
  ReplacementFile file;
  std::string why;
  if (!begin_replacement(path, &file, &why)) {
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  clear_write_failure();
  if (!write_class_text(file.stream, picture_names, sound_names)) {
    why = last_write_failure().reason;
    abandon_replacement(&file);
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  if (!commit_replacement(&file, &why)) {
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  return true;
}
