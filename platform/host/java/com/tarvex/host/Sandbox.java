// The host's security manager. Classes of an instance's class space (world classes, page classes
// and the viewer's Java classes) may read the standard system properties and nothing else; the
// host's and the runtime's own classes keep every permission; no Java code may end the runtime.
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

    private Sandbox() {}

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

    @Override
    public void checkExit(int status) {
        throw new SecurityException("Java code may not end the viewer");
    }
}
