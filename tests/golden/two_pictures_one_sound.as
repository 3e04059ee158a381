package  { 
 import flash.utils.Dictionary;  
 import flash.media.Sound;  
  public class xData {  
 

   [Embed(source = "data/hero.png")] private static var embed_hero:Class; 
   [Embed(source = "data/tile_2.png")] private static var embed_tile_2:Class; 

   [Embed(source = "data/jump.mp3")] private static var embed_jump:Class; 

  public static function loadPic(dict:Dictionary):void { 
   dict["hero"] = (new embed_hero).bitmapData; 
   dict["tile_2"] = (new embed_tile_2).bitmapData; 
  }//loadpic 

  public static function loadSnd(dict:Dictionary):void { 
   dict["jump"] = (new embed_jump) as Sound; 
  }//loadsnd 


 }//classend 
}//package 
