package {
    import flash.display.BitmapData;
    import flash.display.Sprite;
    import flash.media.Sound;
    import flash.text.TextField;
    import flash.utils.Dictionary;

    // Demo for as3embed: run `as3embed` in this folder to write xData.as from
    // data/, then compile this file. It fills two Dictionaries from xData and
    // reports, one line per asset, what it found:
    //   pic <name> <width>x<height> <ARGB of pixel (0,0)> <ARGB of the centre pixel>
    //   snd <name> <true if a Sound object came back> <its length in ms>
    // The ARGB values are in hex, e.g. ff1014c8. Each line goes to trace()
    // and to a TextField on the stage. (mxmlc drops trace() calls unless it
    // is given -omit-trace-statements=false.)
    public class Main extends Sprite {
        public function Main() {
            var pics:Dictionary = new Dictionary();
            var snds:Dictionary = new Dictionary();
            xData.loadPic(pics);
            xData.loadSnd(snds);

            var lines:Array = [];
            var name:String;
            for (name in pics) {
                var bmp:BitmapData = pics[name] as BitmapData;
                lines.push("pic " + name + " " + bmp.width + "x" + bmp.height
                           + " " + bmp.getPixel32(0, 0).toString(16)
                           + " " + bmp.getPixel32(bmp.width >> 1, bmp.height >> 1).toString(16));
            }
            for (name in snds) {
                var sound:Sound = snds[name] as Sound;
                lines.push("snd " + name + " " + (sound != null) + " " + (sound == null ? 0 : Math.round(sound.length)));
            }
            lines.sort();
            lines.unshift("as3embed demo: " + lines.length + " assets");
            lines.push("end");

            var field:TextField = new TextField();
            field.width = 400;
            field.height = 300;
            field.text = lines.join("\n");
            addChild(field);
            for each (var line:String in lines) {
                trace(line);
            }
        }
    }
}
