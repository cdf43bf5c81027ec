// The host's security manager. Classes of an instance's class space (world classes, page classes
// and the viewer's Java classes) may read the standard system properties and nothing else; the
// host's and the runtime's own classes keep every permission; no Java code may end the runtime.
// A world's threads live in its own thread group, which holds a bounded number of them.
package com.tarvex.host;

import java.security.AllPermission;
import java.security.CodeSource;
import java.security.Permission;
import java.security.PermissionCollection;
import java.security.Permissions;
import java.security.Policy;
import java.security.ProtectionDomain;
import java.security.cert.Certificate;
import java.util.PropertyPermission;

public final class Sandbox extends SecurityManager {
    private static final String[] READABLE = {
        "java.version", "java.vendor", "java.vendor.url", "java.class.version", "os.name", "os.version",
        "os.arch", "file.separator", "path.separator", "line.separator",
    };

    /** Everything to the classes the policy is asked about: only class spaces are restricted. */
    private static final class HostPolicy extends Policy {
        @Override
        public PermissionCollection getPermissions(CodeSource source) {
            Permissions all = new Permissions();
            all.add(new AllPermission());
            return all;
        }

        @Override
        public boolean implies(ProtectionDomain domain, Permission permission) {
            return true;
        }
    }

    private static final RuntimePermission MODIFY_THREAD_GROUP = new RuntimePermission("modifyThreadGroup");

    private Sandbox() {}

    /**
     * Threads made in the group and not yet started, which the runtime counts but does not tell:
     * read by the host's runtime layer; 0 when that layer has not bound it.
     */
    static int unstartedThreads(ThreadGroup group) {
        try {
            return unstarted(group);
        } catch (UnsatisfiedLinkError e) {
            return 0;
        }
    }

    private static native int unstarted(ThreadGroup group);

    public static void install() {
        Policy.setPolicy(new HostPolicy());
        System.setSecurityManager(new Sandbox());
    }

    /**
     * The domain of the classes of one class space. Its permissions are fixed: the policy is
     * never asked about it.
     */
    public static ProtectionDomain classSpaceDomain() {
        Permissions permissions = new Permissions();
        for (String name : READABLE) permissions.add(new PropertyPermission(name, "read"));
        permissions.setReadOnly();
        return new ProtectionDomain(new CodeSource(null, (Certificate[]) null), permissions);
    }

    /**
     * A thread made without a group joins the group of the world whose code the calling host
     * thread runs (an event handler on the viewer's thread), else the caller's own.
     */
    @Override
    public ThreadGroup getThreadGroup() {
        WorldThreads world = WorldThreads.runningFor();
        return world != null ? world : super.getThreadGroup();
    }

    /**
     * A world's group takes a new thread only while its world runs and holds fewer than its most,
     * and no group of its own. Any other group is the host's: code of a class space may not put
     * threads or groups there, nor change it.
     */
    @Override
    public void checkAccess(ThreadGroup group) {
        if (group instanceof WorldThreads) {
            String asker = asker();
            if (asker.equals("java.lang.Thread.<init>")) {
                ((WorldThreads) group).admit();
            } else if (asker.equals("java.lang.ThreadGroup.checkParentAccess")) {
                // A group inside a world's would hold threads that its count does not see.
                throw new SecurityException("a world's threads live in its own thread group");
            }
            return;
        }
        super.checkAccess(group);
        checkPermission(MODIFY_THREAD_GROUP);
    }

    /** The method that asked the group for its check ("java.lang.Thread.<init>"). */
    private static String asker() {
        StackTraceElement[] frames = new Throwable().getStackTrace();
        for (int i = 0; i + 1 < frames.length; ++i) {
            StackTraceElement f = frames[i];
            if (f.getClassName().equals("java.lang.ThreadGroup") && f.getMethodName().equals("checkAccess"))
                return frames[i + 1].getClassName() + "." + frames[i + 1].getMethodName();
        }
        return "";
    }

    @Override
    public void checkExit(int status) {
        throw new SecurityException("Java code may not end the viewer");
    }
}
