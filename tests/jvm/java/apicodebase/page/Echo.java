// Test page class built against the viewer's Java API: the handler of a world event that answers
// the world through the API, a message to the page and an event triggered by name.
package page;

import com.tarvex.Tarv;
import com.tarvex.host.Log;
import com.tarvex.world.TarvEvent;

public class Echo {
    public static void onBegin(String text) {
        Log.line("page Echo onBegin (" + text + ")");
        Tarv.getCU().sendMessage("begun");
        Log.line("page Echo sent begun");
        new TarvEvent("Reply").trigger();
        Log.line("page Echo triggered Reply");
    }
}
