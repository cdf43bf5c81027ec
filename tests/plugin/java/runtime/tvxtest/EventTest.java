// Events by name: a triggered click event runs its action in a later frame.
package tvxtest;

import static org.junit.Assert.assertTrue;

import com.tarvex.world.TarvEvent;
import com.tarvex.world.TarvObject;

import org.junit.Test;

public class EventTest {
    @Test
    public void aTriggeredEventRunsItsActions() throws InterruptedException {
        final TarvObject tri = new TarvObject("tri");
        tri.setVisible(true);
        TarvEvent click = new TarvEvent("Click");
        click.activate();
        click.trigger();
        try {
            assertTrue("the click's action hid tri", Api.within(5000, new Api.Condition() {
                @Override
                public boolean holds() {
                    return !tri.isVisible();
                }
            }));
        } finally {
            tri.setVisible(true);
        }
        new TarvEvent("Quiet").deactivate();
    }
}
