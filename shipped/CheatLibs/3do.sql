-- 3do
-- Sample cheat library. Runs against the empty schema (tables codeitems and bookmarks).
BEGIN;
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (1, 0, 'Gex', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (2, 1, 'Level Select', 'Pause the game, hold L and press:
C, Right, Up, B, A, Down
Unpause and press P to pick any world.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (3, 1, '99 Lives', 'Pause, hold R and press:
Up, Right, Down, Left, A, C, B', 'The counter only shows two digits; lives above 99 are still counted.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (4, 1, 'Finding Remotes', '', 'Each world has hidden TV remotes. Tail whip every television set and
look behind the scenery at the edges of the screen.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (5, 0, 'Road Rash', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (6, 5, 'Passwords', 'Enter these on the password screen. Each one starts you at a later
level with money and a better bike.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (7, 6, 'Level 2', 'KARMA 5PZR', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (8, 6, 'Level 3', 'BLUE 2FQM', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (9, 6, 'Level 4', 'NERVE 9XDT', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (10, 5, 'Racing Tips', '', 'Steal a club from another rider by hitting them while they swing.
Stay out of the lane of oncoming cars & watch the top right for the
police bike.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (11, 0, 'The Need for Speed', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (12, 11, 'Rally Mode', 'On the car select screen hold L + R and press B.
The cars now handle like rally cars on every track.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (13, 11, 'Bonus Track', 'Win the tournament mode. The lost track appears in the track list.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (14, 0, 'Star Control II', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (15, 14, 'Fuel And Crew Tips', '', 'Mine the small moons near Sol before you leave: they are safe and
hold useful minerals. Buy crew at the starbase only when you need it;
they cost less than new fuel tanks early on.', 'Keep a note of every star you visit. The star map is large and some
aliens only tell you about a place once.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (16, 14, 'Melee Practice', 'Choose Super Melee from the main menu to try every ship against
the computer before you meet them in the main game.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (17, 0, 'Crash ''n Burn', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (18, 17, 'Start With Extra Money', 'On the driver select screen press:
L, L, R, R, A, B, C', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (19, 0, 'Return Fire', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (20, 19, 'Hidden Tunes Option', 'On the title screen press and hold X (Stop), then press C three times.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (21, 19, 'Two Player Strategy', '', 'Send the jeep for the flag only after the helicopter has cleared the
towers near the enemy bunker. The jeep is fast but very weak.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (22, 0, 'Total Eclipse', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (23, 22, 'Invincibility', 'Pause, hold L + R and press:
Up, Up, Down, Down, A, B, C', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (24, 22, 'Level Skip', 'Pause, hold L and press:
C, B, A, C, B, A', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (25, 0, 'Wing Commander III: Heart of the Tiger', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (26, 25, 'Cheat Mode', 'On the options screen hold L + R + P and press C.
While flying, press P to pause and B to destroy the target.', 'The cheat stays on until you reset the console.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (27, 25, 'Dogfight Tips', '', 'Match speed with your target before you fire. Use the afterburner to
get behind enemy fighters, then cut speed.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (28, 0, 'Samurai Shodown', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (29, 28, 'Play As The Boss', 'On the character select screen press:
Up, Up, Down, Down, Left, Right, Left, Right, C, B
The boss appears at the end of the row.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (30, 0, 'Super Street Fighter II Turbo', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (31, 30, 'Play As The Hidden Master', 'On the select screen highlight the first fighter and press:
Left, Left, Left, Down, Down, Down, Right, Right, Right, Up, Up, Up
then press all three of A, B and C at once.', 'The timing is tight: the code must be entered within a few seconds.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (32, 30, 'Turbo Speed Select', 'Before the fight press L + R to cycle the game speed.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (33, 0, 'Killing Time', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (34, 33, 'Map Tips', '', 'The ghosts give hints about where the next key lies. Listen to them
before you pick a direction on the island.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (35, 0, 'Alone in the Dark', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (36, 35, 'Beating The First Attic Monster', '', 'Push the big wardrobe in front of the window as soon as the game
starts, then put the chest over the trapdoor. Both monsters are then
locked out.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (37, 35, 'Saving Tips', '', 'Save in a new slot at every room you enter. Some traps cannot be
undone once they are triggered.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (38, 0, 'Doom', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (39, 38, 'God Mode', 'Pause the game and press:
Up, L, Right, A, R, Down, C, Up', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (40, 38, 'All Weapons', 'Pause the game and press:
A, R, A, B, C, L, X, P', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (41, 0, 'PO''ed', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (42, 41, 'Level Select', 'On the main menu press:
Down, Up, Left, Right, C, A, B', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (43, 0, 'Immercenary', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (44, 43, 'Stat Guide', '', 'Fight the weaker opponents near the start to raise your offence and
defence before you face the Perfect 1. Trade items for better stats
at the temples.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (45, 0, 'Shock Wave: Invasion Earth', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (46, 45, 'Mission Select', 'On the title screen hold L + R and press:
C, B, C, B, A', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (47, 45, 'Flying Tips', '', 'Fly low over the water: many enemy guns cannot aim that low. Shoot
the ground towers before you go for the mothership.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (48, 0, 'Twisted: The Game Show', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (49, 48, 'Extra Prize Money', 'On the contestant select screen press:
A, C, B, A, C, B, L, R', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (50, 0, 'Way of the Warrior', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (51, 50, 'Fighter Codes', 'Enter these on the name entry screen.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (52, 51, 'Play As The Dragon', 'Enter the name of the final boss spelled backwards, then press
L + R + P together.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (53, 51, 'Random Fighter', 'Hold L + R on the select screen and press P.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (54, 0, 'Captain Quazar', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (55, 54, 'Infinite Smart Bombs', 'Pause, hold R and press:
C, A, C, A, B', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (56, 0, 'BladeForce', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (57, 56, 'Invincibility', 'Pause during a mission and press:
L, R, L, R, A, B, C, A', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (58, 0, 'Space Hulk: Vengeance of the Blood Angels', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (59, 58, 'Squad Tips', '', 'Keep one marine on overwatch at every corridor junction. Use the
freeze time in tactical view to line up your squad before you open a
door.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (60, 0, 'Off-World Interceptor', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (61, 60, 'Extra Cash', 'On the car upgrade screen press:
C, C, A, B, A', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (62, 0, 'Theme Park', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (63, 62, 'Money Tips', '', 'Build the queue paths short and the shop near the exit of each ride.
Raise ticket prices slowly: visitors notice big jumps.', '');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (1, 1, 'Gex codes');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (2, 5, 'Passwords');
COMMIT;
